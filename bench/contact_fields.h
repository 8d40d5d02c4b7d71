// The 20 linked fields of the contacts the benchmarks load and store: the Outlook field as the
// folder link names it and its column, and the text of a cell.
#pragma once

#include <string>

struct ContactField {
    const wchar_t* field;
    const wchar_t* column;
};
inline constexpr ContactField kContactFields[] = {
    {L"First Name", L"first_name"}, {L"Last Name", L"last_name"}, {L"Company (Name)", L"company"},
    {L"Job Title", L"job_title"}, {L"Department", L"department"}, {L"Office Location", L"office"},
    {L"Business Phone", L"phone_work"}, {L"Home Phone", L"phone_home"}, {L"Mobile Phone", L"phone_mobile"},
    {L"Business Fax", L"fax"}, {L"Home Address Street", L"home_street"}, {L"Home Address City", L"home_city"},
    {L"Home Address Postal Code", L"home_zip"}, {L"Home Address Country", L"home_country"}, {L"NickName", L"nick"},
    {L"Title", L"title"}, {L"Email", L"email"}, {L"Business Address Street", L"work_street"},
    {L"Business Address City", L"work_city"}, {L"Web Page", L"web"},
};
inline constexpr int kContactFieldCount = sizeof(kContactFields) / sizeof(kContactFields[0]);

// The value of column `c` in row `id`.
inline std::wstring ContactCellText(int c, long id) {
    return std::wstring(kContactFields[c].column) + L" value of contact " + std::to_wstring(id);
}
