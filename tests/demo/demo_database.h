// The demo's own view of its database: plain ODBC calls on one connection, texts in and out
// (kept apart from the platform's headers, whose Windows types the ODBC headers also declare).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orvdemo {

class Database {
public:
    // Connects to the data source with the login (empty on SQLite3); a failure is passed to
    // `fail`, as is every failed statement with the driver's message. The login is never shown.
    Database(const std::string& dsn, const std::string& user, const std::string& password,
             std::function<void(const std::string&)> fail);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const std::string& sql);
    // The rows of a query, each its columns as text ("" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& sql);

private:
    std::string Diagnostics(short handleType, void* handle) const;

    void* m_env = nullptr;
    void* m_dbc = nullptr;
    std::function<void(const std::string&)> m_fail;
};

}  // namespace orvdemo
