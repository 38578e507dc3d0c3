#include "instrument/Ondavel.h"
#include "app/OndavelApp.h"
