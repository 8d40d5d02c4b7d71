// Entry points of the test module that has its own class list.
#pragma once

#include "base/object.h"

#define CLASSMODULE_API extern "C" __attribute__((visibility("default")))

// Creates an object by class name through this module's class list.
CLASSMODULE_API CObject* ClassModuleCreate(const char* className);
// Reads one object from the bytes through an archive made in this module.
CLASSMODULE_API CObject* ClassModuleReadObject(const unsigned char* data, unsigned size);
// The value of a CSharedName object made by this module's class.
CLASSMODULE_API int ClassModuleValueOf(CObject* object);
