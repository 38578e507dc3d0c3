#include "kit/codec/Codec.h"
#include "kit/iplug/IPlugAPIBase.h"
