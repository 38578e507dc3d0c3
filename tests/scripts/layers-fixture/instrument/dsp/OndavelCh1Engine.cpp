#include "instrument/sample/OndavelSample.h"
#include "kit/iplug/IOscillator.h"
#include "instrument/Ondavel.h"
