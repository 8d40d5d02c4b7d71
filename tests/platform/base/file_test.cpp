#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "base/archive.h"
#include "base/file.h"
#include "base/textconv.h"
#include "base/winerror.h"
#include "tests/support/test_env.h"

namespace {

// The syncs of files and of folders that the watching thread made (see fsync below).
struct WatchedSyncs {
    int files = 0;
    int folders = 0;
};
thread_local WatchedSyncs* t_watchedSyncs = nullptr;

}  // namespace

// Every sync of this program passes here (the platform library's too): counted for a thread
// that watches its syncs, then done.
extern "C" int fsync(int fd) {
    using SyncFunction = int (*)(int);
    static const auto next = reinterpret_cast<SyncFunction>(::dlsym(RTLD_NEXT, "fsync"));
    if (t_watchedSyncs) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) ++(S_ISDIR(st.st_mode) ? t_watchedSyncs->folders : t_watchedSyncs->files);
    }
    return next(fd);
}

namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

CString W(const std::filesystem::path& p) { return CString(orv::Utf8ToWide(p.string()).c_str()); }

// The cause of the CFileException that f throws, or -1.
int FileCause(const std::function<void()>& f) {
    try {
        f();
    } catch (CFileException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace

TEST(CFileTest, WriteReadSeekAndLength) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "data.bin";
    {
        CFile f(W(path), CFile::modeCreate | CFile::modeWrite);
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        EXPECT_EQ(f.GetPosition(), 11u);
        f.SeekToBegin();
        f.Write("J", 1);
        EXPECT_EQ(f.SeekToEnd(), 11u);
        f.SetLength(5);
        EXPECT_EQ(f.GetLength(), 5u);
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(ReadAll(path), "Jello");

    CFile f;
    CFileException error;
    ASSERT_TRUE(f.Open(W(path), CFile::modeRead | CFile::shareDenyNone, &error));
    char buffer[16] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u);  // fewer bytes only at the end
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(f.Seek(-2, CFile::end), 3u);
    EXPECT_EQ(f.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "lo");
    EXPECT_EQ(FileCause([&] { f.Seek(-100, CFile::current); }), CFileException::badSeek);
    EXPECT_EQ(FileCause([&] { f.Write("x", 1); }), CFileException::accessDenied);  // opened for reading
    EXPECT_EQ(f.GetFileName(), L"data.bin");
    EXPECT_EQ(f.GetFileTitle(), L"data");
    EXPECT_EQ(f.GetFilePath(), W(path));
}

TEST(CFileTest, ModeCreateTruncatesUnlessNoTruncate) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "t.txt";
    WriteAll(path, "old content");
    {
        CFile f(W(path), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 11u);
        f.SeekToEnd();
        f.Write("!", 1);
    }
    EXPECT_EQ(ReadAll(path), "old content!");
    { CFile f(W(path), CFile::modeCreate | CFile::modeWrite); }
    EXPECT_EQ(ReadAll(path), "");
}

TEST(CFileTest, OpenFailuresReportCauseAndName) {
    orvtest::TempDir dir;
    CFile f;
    CFileException error;
    const CString missing = W(dir.path() / "missing.dat");
    EXPECT_FALSE(f.Open(missing, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(error.m_strFileName, missing);
    TCHAR message[256];
    EXPECT_TRUE(error.GetErrorMessage(message, 256));
    EXPECT_NE(CString(message).Find(L"missing.dat"), -1);

    EXPECT_FALSE(f.Open(W(dir.path() / "no" / "dir" / "x"), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    EXPECT_EQ(error.m_lOsError, ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(f.Open(W(dir.path()), CFile::modeRead, &error));  // a directory
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(FileCause([&] { CFile g(missing, CFile::modeRead); }), CFileException::fileNotFound);
    EXPECT_EQ(FileCause([&] { f.Read(message, 1); }), CFileException::invalidFile);  // not open
}

TEST(CFileTest, SharingModesAreEnforcedBetweenOpens) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "shared.dat";
    WriteAll(path, "keep me");
    struct Case {
        UINT first;
        UINT second;
        bool secondOpens;
    };
    const Case cases[] = {
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive, false},
        {CFile::modeWrite | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyWrite, false},
        {CFile::modeRead, CFile::modeRead | CFile::shareDenyNone, true},  // compat = exclusive; deny-none takes no lock
        {CFile::modeRead, CFile::modeRead, false},
    };
    for (const Case& c : cases) {
        CFile first;
        ASSERT_TRUE(first.Open(W(path), c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(W(path), c.second, &error) != FALSE, c.secondOpens) << c.first << " / " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
    EXPECT_EQ(ReadAll(path), "keep me");  // a refused create did not truncate
}

TEST(CFileTest, BackslashPathsRemoveRenameAndStatus) {
    orvtest::TempDir dir;
    std::string win = dir.str() + "\\sub";
    std::filesystem::create_directory(dir.path() / "sub");
    const CString file = CString(orv::Utf8ToWide(win).c_str()) + L"\\a.txt";
    { CFile f(file, CFile::modeCreate | CFile::modeWrite); f.Write("12345", 5); }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub" / "a.txt"));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(file, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
    EXPECT_LE(std::llabs(status.m_mtime.GetTime() - static_cast<long long>(::time(nullptr))), 60);
    EXPECT_EQ(CString(status.m_szFullName), W(dir.path() / "sub" / "a.txt"));
    ASSERT_TRUE(CFile::GetStatus(W(dir.path() / "sub"), status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
    EXPECT_FALSE(CFile::GetStatus(W(dir.path() / "nothing"), status));

    const CString renamed = W(dir.path() / "sub" / "b.txt");
    CFile::Rename(file, renamed);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub" / "b.txt"));
    WriteAll(dir.path() / "c.txt", "c");
    EXPECT_EQ(FileCause([&] { CFile::Rename(renamed, W(dir.path() / "c.txt")); }), CFileException::accessDenied);
    CFile::Remove(renamed);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "sub" / "b.txt"));
    EXPECT_EQ(FileCause([&] { CFile::Remove(renamed); }), CFileException::fileNotFound);
}

TEST(CStdioFileTest, TextModeWritesCrLfAndReadsLines) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "trace.log";
    {
        CStdioFile f(W(path), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone | CFile::typeText);
        f.WriteString(L"first line\n");
        f.WriteString(L"caf\u00e9 \U0001F600\nno end");
    }
    EXPECT_EQ(ReadAll(path), "first line\r\ncaf\xC3\xA9 \xF0\x9F\x98\x80\r\nno end");
    {
        // Appending: open existing without truncation, then seek to the end.
        CStdioFile f(W(path), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone);
        f.SeekToBegin();
        f.WriteString(L"\n");  // appended whatever the position
    }
    CStdioFile f(W(path), CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"first line");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"caf\u00e9 \U0001F600");
    TCHAR buffer[5];
    ASSERT_NE(f.ReadString(buffer, 5), nullptr);  // at most 4 characters
    EXPECT_STREQ(buffer, L"no e");
    ASSERT_NE(f.ReadString(buffer, 5), nullptr);
    EXPECT_STREQ(buffer, L"nd\n");  // the pointer form keeps the line end (CR dropped)
    EXPECT_FALSE(f.ReadString(line));
    EXPECT_EQ(f.ReadString(buffer, 5), nullptr);
}

TEST(CStdioFileTest, BinaryModeKeepsBytes) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "b.txt";
    {
        CStdioFile f(W(path), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        f.WriteString(L"a\nb\r\n");
        EXPECT_EQ(f.GetLength(), 5u);
    }
    EXPECT_EQ(ReadAll(path), "a\nb\r\n");
    CStdioFile f(W(path), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"a");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, L"b\r");
}

TEST(CMemFileTest, GrowsReadsAndRefusesToOutgrowAFixedBuffer) {
    CMemFile grow(4);
    grow.Write("abcdefghij", 10);
    EXPECT_EQ(grow.GetLength(), 10u);
    grow.Seek(12, CFile::begin);
    grow.Write("z", 1);  // the gap reads as zeros
    EXPECT_EQ(grow.GetLength(), 13u);
    EXPECT_EQ(grow.GetBufferPtr()[10], 0);
    grow.SeekToBegin();
    char buffer[20];
    EXPECT_EQ(grow.Read(buffer, 20), 13u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    BYTE* owned = grow.Detach();
    EXPECT_EQ(grow.GetLength(), 0u);
    std::free(owned);

    BYTE fixed[4] = {1, 2, 3, 4};
    CMemFile attached(fixed, 4);
    EXPECT_EQ(attached.GetLength(), 4u);
    attached.Write("\x09", 1);
    EXPECT_EQ(fixed[0], 9);
    attached.SeekToEnd();
    try {
        attached.Write("x", 1);
        FAIL() << "a fixed buffer grew";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(attached.GetLength(), 4u);
    EXPECT_EQ(FileCause([&] { attached.Seek(-5, CFile::end); }), CFileException::badSeek);
}

TEST(CAtomicFileTest, CommitReplacesAndAbortKeepsTheOldContent) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "keys.ov";
    WriteAll(path, "old");
    ::chmod(path.c_str(), 0600);
    {
        CAtomicFile f;
        ASSERT_TRUE(f.Open(W(path), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&f, CArchive::store);
        ar << CString(L"new");
        ar.Close();
        EXPECT_EQ(ReadAll(path), "old");  // not yet
        f.Commit();
    }
    EXPECT_EQ(ReadAll(path), std::string("\xFF\xFE\xFF\x03n\0e\0w\0", 10));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the target's permissions are kept
    {
        CAtomicFile f;
        ASSERT_TRUE(f.Open(W(path), CFile::modeWrite));
        f.Write("partial", 7);
    }  // destroyed without Commit
    EXPECT_EQ(ReadAll(path).size(), 10u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file is left behind
}

TEST(CAtomicFileTest, ArchiveWrittenAndCommittedSyncsTheNewFileOnceAndItsFolderOnce) {
    orvtest::TempDir dir;
    const auto path = dir.path() / "journal.ov";
    WriteAll(path, "old");
    WatchedSyncs syncs;
    t_watchedSyncs = &syncs;
    {
        CAtomicFile f;
        ASSERT_TRUE(f.Open(W(path), CFile::modeWrite | CFile::typeBinary));
        CArchive ar(&f, CArchive::store);
        ar << CString(L"new");
        ar.Close();  // writes its buffer and flushes the file
        EXPECT_EQ(0, syncs.files);  // nobody sees the temporary file yet
        f.Commit();
    }
    t_watchedSyncs = nullptr;
    EXPECT_EQ(1, syncs.files);    // the content, before the rename
    EXPECT_EQ(1, syncs.folders);  // the rename
    EXPECT_EQ(ReadAll(path), std::string("\xFF\xFE\xFF\x03n\0e\0w\0", 10));
}
