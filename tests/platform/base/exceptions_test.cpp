#include <gtest/gtest.h>

#include <string>

#include "base/exceptions.h"
#include "base/winerror.h"

TEST(CExceptionTest, ThrownByPointerAndDeletedByTheHandler) {
    try {
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, L"/tmp/x.dat");
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CFileException)));
        auto* f = static_cast<CFileException*>(e);
        EXPECT_EQ(f->m_cause, CFileException::diskFull);
        EXPECT_EQ(f->m_lOsError, ERROR_DISK_FULL);
        EXPECT_EQ(f->m_strFileName, L"/tmp/x.dat");
        EXPECT_NE(e->GetErrorMessageText().Find(L"/tmp/x.dat"), -1);
        e->Delete();  // heap exception: freed (the sanitizer run would report a leak otherwise)
    }
    try {
        AfxThrowArchiveException(CArchiveException::badClass, L"keys.ov");
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badClass);
        EXPECT_FALSE(e->GetErrorMessageText().IsEmpty());
        e->Delete();
    }
    // The pre-made exceptions are not auto-delete: Delete leaves them alone.
    for (int i = 0; i < 2; ++i) {
        try {
            AfxThrowMemoryException();
        } catch (CMemoryException* e) {
            EXPECT_FALSE(e->m_bAutoDelete);
            e->Delete();
        }
    }
    try {
        AfxThrowInvalidArgException();
    } catch (CSimpleException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)));
        e->Delete();
    }
    try {
        AfxThrowNotSupportedException();
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
        e->Delete();
    }
}

TEST(CExceptionTest, GetErrorMessageTruncatesIntoTheCallersBuffer) {
    CSimpleException longOne(FALSE, std::wstring(300, L'm').c_str());
    TCHAR buffer[200];
    UINT help = 99;
    ASSERT_TRUE(longOne.GetErrorMessage(buffer, 200, &help));
    EXPECT_EQ(std::wstring(buffer).size(), 127u);  // the message buffer holds 128 with the NUL
    EXPECT_EQ(help, 0u);
    TCHAR small[4];
    ASSERT_TRUE(longOne.GetErrorMessage(small, 4));
    EXPECT_STREQ(small, L"mmm");
    EXPECT_FALSE(longOne.GetErrorMessage(nullptr, 0));
    CSimpleException empty(FALSE);
    buffer[0] = L'x';
    EXPECT_FALSE(empty.GetErrorMessage(buffer, 200));
    EXPECT_EQ(buffer[0], L'\0');
    CMemoryException memory(FALSE);
    EXPECT_FALSE(memory.GetErrorMessageText().IsEmpty());
}

TEST(CExceptionTest, OleExceptionsCarryTheirCodes) {
    try {
        AfxThrowOleException(E_ACCESSDENIED);
    } catch (COleException* e) {
        EXPECT_EQ(e->m_sc, E_ACCESSDENIED);
        EXPECT_EQ(COleException::Process(e), E_ACCESSDENIED);
        e->Delete();
    }
    try {
        AfxThrowOleDispatchException(11000, L"No store", 5);
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_wCode, 11000);
        EXPECT_EQ(e->m_strDescription, L"No store");
        UINT help = 0;
        TCHAR text[64];
        EXPECT_TRUE(e->GetErrorMessage(text, 64, &help));
        EXPECT_STREQ(text, L"No store");
        EXPECT_EQ(help, 5u);
        EXPECT_EQ(COleException::Process(e), MAKE_HRESULT(1, FACILITY_DISPATCH, 11000));
        e->Delete();
    }
    CMemoryException memory(FALSE);
    EXPECT_EQ(COleException::Process(&memory), E_OUTOFMEMORY);
    CFileException file;
    EXPECT_EQ(COleException::Process(&file), E_UNEXPECTED);
    try {
        AtlThrow(E_INVALIDARG);
    } catch (const CAtlException& e) {
        EXPECT_EQ(static_cast<HRESULT>(e), E_INVALIDARG);
    }
}

TEST(CExceptionTest, OleExceptionTextIsTheCodesOwnOrNone) {
    TCHAR text[128];
    COleException known(static_cast<SCODE>(0x80040154L));
    ASSERT_TRUE(known.GetErrorMessage(text, 128));
    EXPECT_STREQ(text, L"Class not registered");  // the system text, without its line break
    for (SCODE code : {static_cast<SCODE>(0x80040201L), static_cast<SCODE>(0x80040200L)}) {
        COleException none(code);
        text[0] = L'x';
        EXPECT_FALSE(none.GetErrorMessage(text, 128)) << std::hex << code;
        EXPECT_EQ(text[0], L'\0');
        EXPECT_TRUE(none.GetErrorMessageText().IsEmpty());
    }
}

TEST(CExceptionTest, OsErrorsMapToFileCauses) {
    const std::pair<LONG, int> cases[] = {
        {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
        {ERROR_PATH_NOT_FOUND, CFileException::badPath},
        {ERROR_ACCESS_DENIED, CFileException::accessDenied},
        {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
        {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
        {ERROR_DISK_FULL, CFileException::diskFull},
        {ERROR_HANDLE_EOF, CFileException::endOfFile},
        {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
        {ERROR_INVALID_FUNCTION, CFileException::genericException},
    };
    for (const auto& [os, cause] : cases) EXPECT_EQ(CFileException::OsErrorToException(os), cause) << os;
}
