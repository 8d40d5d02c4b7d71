// The framework's collection classes in one include: arrays (coll_array.h), lists
// (coll_list.h) and hash maps (coll_map.h). Each header states its contract.
#pragma once

#include "base/coll_array.h"
#include "base/coll_list.h"
#include "base/coll_map.h"
