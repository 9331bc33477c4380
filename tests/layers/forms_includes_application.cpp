// The window class must not see the application object.
#include "Application.h"
