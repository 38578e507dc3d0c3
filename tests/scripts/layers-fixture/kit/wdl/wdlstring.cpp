#include "kit/codec/Codec.h"
#include "instrument/OndavelParams.h"
