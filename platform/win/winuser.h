// The window layer in one include: messages and queues, windows, timers, key state.
#pragma once

#include "win/keystate.h"
#include "win/message.h"
#include "win/timer.h"
#include "win/window.h"
