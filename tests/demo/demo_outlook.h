// The demo's late-bound view of the emulated object model: an owned IDispatch whose calls by
// name report a failure (with the object's own description) to the demo's failure counter,
// and the date values of items as OLE dates and as text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "com/comvariant.h"

namespace orvdemo {

// Called with the text of every failed call.
void SetFailureReporter(std::function<void(const std::string&)> fail);

class Obj {
public:
    Obj() = default;
    // Takes over one reference.
    explicit Obj(IDispatch* p) : m_p(p) {}
    Obj(const Obj& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    Obj& operator=(const Obj& o) {
        if (o.m_p) o.m_p->AddRef();
        if (m_p) m_p->Release();
        m_p = o.m_p;
        return *this;
    }
    ~Obj() {
        if (m_p) m_p->Release();
    }
    IDispatch* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // A property or method result; VT_EMPTY after a failure (reported).
    _variant_t Get(const wchar_t* name, std::vector<_variant_t> args = {}) const;
    // An object member (empty after a failure or when the member gives no object).
    Obj Object(const wchar_t* name, std::vector<_variant_t> args = {}) const;
    std::wstring Text(const wchar_t* name) const;
    void Put(const wchar_t* name, _variant_t value) const;
    bool Call(const wchar_t* name, std::vector<_variant_t> args = {}) const;

private:
    IDispatch* m_p = nullptr;
};

// OLE dates (days since 1899-12-30) of a calendar day and time, and back as
// "YYYY-MM-DD HH:MM:SS" (seconds rounded); "" for the object model's "no date" (4501-01-01).
double OleDate(int year, int month, int day, int hour = 0, int minute = 0);
std::string OleDateText(double date);

}  // namespace orvdemo
