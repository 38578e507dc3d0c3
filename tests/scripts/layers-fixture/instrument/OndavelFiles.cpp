#include "platform/mac/OndavelMacFiles.h"
#include "auv3/OndavelAudioUnit.h"
