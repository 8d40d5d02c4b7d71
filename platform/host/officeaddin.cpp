// The interface header of the add-in host stands on its own.
#include "host/officeaddin.h"
