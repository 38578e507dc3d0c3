#include "instrument/Ondavel.h"
#include "auv3/OndavelAudioUnit.h"
