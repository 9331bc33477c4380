// A control must not see the application object.
#include "Application.h"
