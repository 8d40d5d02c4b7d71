// Another program writing rows of the linked table "tasks" (id key, title, editor) through
// ODBC, as an application beside the synchronisation would.
//
//   orv_hookwell_rowwriter_child <dsn> <login> <seed> <seconds> <out-file>
//       (the login's password in the environment variable ORV_ROWWRITER_PASSWORD)
//       for the given seconds a random mix (from the seed) of rows inserted, changed and
//       deleted, each only of the rows this process inserted (negative ids, so that they never
//       meet the ids the synchronisation gives new rows; "d<n>-v<m>" as titles), a few tens of
//       milliseconds apart. Every write of this program sets "editor" to a text of its own,
//       which the change-log triggers of the test read: an insert or update sets "w<n>", a
//       delete first marks the row "x" (that update is not logged) and then deletes it. The
//       synchronisation never writes "editor". Then writes the titles of the rows it left, one
//       a line, and "# <inserts> <updates> <deletes>" as a last line.
// Exit 0 done; 2 bad arguments; 3 no connection; 4 a statement failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "hookwell/hookwellapp.h"

namespace {

struct WrittenRow {
    long id;
    std::string title;
};

CString RowWriterText(const std::string& text) { return CString(orv::Utf8ToWide(text).c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    hookwell::CHookwellApp app;
    if (!app.InitInstance()) return 2;
    const char* password = std::getenv("ORV_ROWWRITER_PASSWORD");
    CODBCObject db;
    CString error;
    if (!db.ConnectDataSource(RowWriterText(argv[1]), RowWriterText(argv[2]), RowWriterText(password ? password : ""),
                              nullptr, 30, FALSE, &error, FALSE)) {
        std::fprintf(stderr, "no connection: %s\n", orv::WideToUtf8(error.GetString()).c_str());
        return 3;
    }
    auto exec = [&db](const std::string& sql) {
        const BOOL done = db.ExecDirect(RowWriterText(sql), FALSE);
        db.CloseStatement();
        if (!done) std::fprintf(stderr, "failed: %s\n", sql.c_str());
        return done;
    };
    std::mt19937 random(static_cast<unsigned>(std::stoul(argv[3])));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[4]));
    std::vector<WrittenRow> rows;
    long made = 0, write = 0;
    int inserts = 0, updates = 0, deletes = 0;
    while (std::chrono::steady_clock::now() < end) {
        const unsigned roll = random() % 100;
        const std::string editor = "'w" + std::to_string(++write) + "'";
        if (rows.size() < 3 || roll < 40) {
            ++made;
            const WrittenRow row{-made, "d" + std::to_string(made) + "-v" + std::to_string(write)};
            if (!exec("insert into tasks (id, title, editor) values (" + std::to_string(row.id) + ", '" + row.title +
                      "', " + editor + ")"))
                return 4;
            rows.push_back(row);
            ++inserts;
        } else {
            const size_t which = random() % rows.size();
            WrittenRow& row = rows[which];
            const std::string id = std::to_string(row.id);
            if (roll < 75) {
                const std::string title = row.title.substr(0, row.title.find("-v")) + "-v" + std::to_string(write);
                if (!exec("update tasks set title = '" + title + "', editor = " + editor + " where id = " + id)) return 4;
                row.title = title;
                ++updates;
            } else {
                if (!exec("update tasks set editor = 'x' where id = " + id) || !exec("delete from tasks where id = " + id))
                    return 4;
                rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(which));
                ++deletes;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
    }
    db.Disconnect();
    std::ofstream out(argv[5]);
    for (const WrittenRow& row : rows) out << row.title << "\n";
    out << "# " << inserts << " " << updates << " " << deletes << "\n";
    app.ExitInstance();
    return out ? 0 : 2;
}
