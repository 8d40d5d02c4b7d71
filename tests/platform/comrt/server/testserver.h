// Interfaces and ids of the test COM server (a module of its own), shared by the server and
// the tests that load it.
#pragma once

#include "com/comtypes.h"
#include "com/unknwn.h"

ORV_DEFINE_GUID(CLSID_TestCalculator, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01");
ORV_DEFINE_GUID(LIBID_TestCalcLib, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C02");

struct ICalculator : IUnknown {
    STDMETHOD(Add)(long a, long b, long* result) PURE;
};
ORV_DECLARE_IID(ICalculator, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C03");

#define TESTCALC_PROGID L"OrvTest.Calculator.1"
#define TESTCALC_VI_PROGID L"OrvTest.Calculator"
