#include "kit/codec/Codec.h"
#include "kit/files/WholeFile.h"
