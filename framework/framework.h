// The framework shared by the modules: application core (core/), records and ODBC (data/),
// Outlook access (outlook/), controls (controls/) and views (views/).
#pragma once

#include "framework/core/adminoptions.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/date.h"
#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/dbdatetime.h"
#include "framework/core/loadconsts.h"
#include "framework/core/ovapp.h"
#include "framework/core/ownprops.h"
#include "framework/core/records.h"
#include "framework/core/regional.h"
#include "framework/core/strhelpers.h"
#include "framework/core/timetext.h"
