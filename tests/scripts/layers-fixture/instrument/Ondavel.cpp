#include "kit/iplug/IPlugAPIBase.h"
#include "tests/support/TestPlug.h"
