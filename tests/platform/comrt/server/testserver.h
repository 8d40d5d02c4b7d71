// Interfaces and ids of the test COM server (a module of its own), shared by the server and
// the tests that load it.
#pragma once

#include "com/comtypes.h"
#include "com/automation.h"
#include "com/unknwn.h"

ORV_DEFINE_GUID(CLSID_TestCalculator, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C01");
ORV_DEFINE_GUID(LIBID_TestCalcLib, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C02");

// The dual interface of the test class.
struct ICalculator : IDispatch {
    STDMETHOD(Subtract)(LONG a, LONG b, LONG* result) PURE;                 // 1
    STDMETHOD(get_Total)(LONG* total) PURE;                                 // 2
    STDMETHOD(put_Total)(LONG total) PURE;                                  // 2
    STDMETHOD(Divide)(LONG a, LONG b, LONG* result) PURE;                   // 3: error with text
    STDMETHOD(Describe)(BSTR label, double value, BSTR* text) PURE;         // 4
    STDMETHOD(IsPositive)(LONG value, VARIANT_BOOL* positive) PURE;         // 5
    STDMETHOD(Notify)(LONG value) PURE;                                     // 6: fires OnValue
    STDMETHOD(FailQuietly)() PURE;                                          // 7: error without text
    STDMETHOD(get_CreatedSinceLoad)(LONG* count) PURE;                      // 8
};
ORV_DECLARE_IID(ICalculator, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C03");

// The outgoing dispinterface: OnValue (DISPID 1) with the value and a text, in this order.
struct _ICalculatorEvents : IDispatch {};
ORV_DECLARE_IID(_ICalculatorEvents, "9B1C5E2A-3D4F-4A6B-8C7D-1E2F3A4B5C04");
#define DIID__ICalculatorEvents IID__ICalculatorEvents

#define TESTCALC_PROGID L"OrvTest.Calculator.1"
#define TESTCALC_VI_PROGID L"OrvTest.Calculator"
