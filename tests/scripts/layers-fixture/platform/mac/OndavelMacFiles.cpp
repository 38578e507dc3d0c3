#include "kit/cocoa/CocoaPanels.h"
#include "instrument/Ondavel.h"
