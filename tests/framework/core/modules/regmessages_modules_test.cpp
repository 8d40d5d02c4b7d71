// Two modules, each with its own copy of the framework, get the same id for every name.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "base/cstring.h"
#include "framework/core/regmessages.h"

namespace {

struct Module {
    explicit Module(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle) dlclose(handle);
    }
    template <typename F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    void* handle;
};

TEST(RegisteredMessagesModules, SameIdForEveryNameInTwoModules) {
    Module a(ORVTEST_COREMODULE_A), b(ORVTEST_COREMODULE_B);
    ASSERT_NE(a.handle, nullptr) << dlerror();
    ASSERT_NE(b.handle, nullptr) << dlerror();
    using IdFn = UINT (*)(const wchar_t*);
    using AddrFn = const void* (*)();
    auto idA = a.Get<IdFn>("OrvTestRegisteredId");
    auto idB = b.Get<IdFn>("OrvTestRegisteredId");
    ASSERT_TRUE(idA && idB);
    // The modules are distinct: each has its own id variables.
    EXPECT_NE(a.Get<AddrFn>("OrvTestIdAddress")(), b.Get<AddrFn>("OrvTestIdAddress")());
    for (const auto& m : orv::core::RegisteredMessages()) {
        EXPECT_NE(*m.id, 0u) << CStringA(m.name).GetString();
        EXPECT_EQ(idA(m.name), *m.id) << CStringA(m.name).GetString();
        EXPECT_EQ(idB(m.name), *m.id) << CStringA(m.name).GetString();
    }
}

}  // namespace
