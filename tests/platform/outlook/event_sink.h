// A sink of the object model's events for tests: writes "<tag>:<event>" into a shared log and
// answers as told (fails, throws, or cancels BeforeFolderSwitch).
#pragma once

#include <stdexcept>

#include "com/connpoint.h"
#include "com/refobject.h"
#include "platform/outlook/outlook_fixture.h"

namespace oltest {
using orv::outlook::kEventActivate;
using orv::outlook::kEventBeforeFolderSwitch;
using orv::outlook::kEventClose;
using orv::outlook::kEventDeactivate;
using orv::outlook::kEventFolderSwitch;
using orv::outlook::kEventNewExplorer;
using orv::outlook::kEventQuit;
using orv::outlook::kEventSelectionChange;
using orv::outlook::kEventStartup;

class EventSink final : public orv::com::RefObject<IDispatch> {
public:
    enum class Mode { Answer, Fail, Throw, Cancel };
    EventSink(const IID& iid, std::wstring tag, std::vector<std::wstring>* log, Mode mode = Mode::Answer)
        : m_iid(iid), m_tag(std::move(tag)), m_log(log), m_mode(mode) {}
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
        m_log->push_back(m_tag + L":" + Name(id));
        if (m_mode == Mode::Fail) return E_FAIL;
        if (m_mode == Mode::Throw) throw std::runtime_error("sink failure");
        if (m_mode == Mode::Cancel && m_iid == DIID_ExplorerEvents && id == kEventBeforeFolderSwitch)
            for (UINT i = 0; i < dp->cArgs; ++i)
                if (dp->rgvarg[i].vt == (VT_BOOL | VT_BYREF)) *dp->rgvarg[i].pboolVal = VARIANT_TRUE;
        return S_OK;
    }

protected:
    void* FindInterface(REFIID riid) override {
        return riid == m_iid ? static_cast<IDispatch*>(this) : RefObject::FindInterface(riid);
    }

private:
    std::wstring Name(DISPID id) const {
        if (m_iid == DIID_ApplicationEvents) return id == kEventQuit ? L"Quit" : id == kEventStartup ? L"Startup" : L"?";
        if (m_iid == DIID_ExplorersEvents) return id == kEventNewExplorer ? L"NewExplorer" : L"?";
        switch (id) {
            case kEventActivate: return L"Activate";
            case kEventFolderSwitch: return L"FolderSwitch";
            case kEventBeforeFolderSwitch: return L"BeforeFolderSwitch";
            case kEventDeactivate: return L"Deactivate";
            case kEventSelectionChange: return L"SelectionChange";
            case kEventClose: return L"Close";
            default: return L"?";
        }
    }
    const IID& m_iid;
    std::wstring m_tag;
    std::vector<std::wstring>* m_log;
    Mode m_mode;
};

// Advises a new sink on an object's connection point; answers the cookie.
DWORD AdviseSink(IDispatch* source, const IID& iid, const std::wstring& tag, std::vector<std::wstring>* log,
                 EventSink::Mode mode = EventSink::Mode::Answer) {
    IConnectionPointContainer* cpc = nullptr;
    EXPECT_EQ(S_OK, source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)));
    if (!cpc) return 0;
    IConnectionPoint* cp = nullptr;
    EXPECT_EQ(S_OK, cpc->FindConnectionPoint(iid, &cp));
    cpc->Release();
    if (!cp) return 0;
    auto* sink = new EventSink(iid, tag, log, mode);
    DWORD cookie = 0;
    EXPECT_EQ(S_OK, cp->Advise(sink, &cookie));
    sink->Release();
    cp->Release();
    return cookie;
}

}  // namespace oltest
