// The framework shared by the modules: application core (core/), records and ODBC (data/),
// Outlook access (outlook/), controls (controls/) and views (views/).
#pragma once
