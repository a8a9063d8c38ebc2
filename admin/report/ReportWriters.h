#pragma once
// The test report as a spreadsheet file and as one web page.
#include "admin/report/TestReport.h"

#include <string>

// CSV in UTF-8 with a byte-order mark (a spreadsheet then reads the Cyrillic names right),
// ";" between fields as a Russian-locale spreadsheet expects, CR LF line ends.
std::string CsvReport(const TestReport& report);
// One HTML page: the same table with each photo shown from its place in the database.
std::string HtmlReport(const TestReport& report);

// A field as CSV writes it: quoted when it holds a separator, a quote or a line break;
// a leading = + - @ is kept as text, so a spreadsheet never takes a name for a formula.
std::string CsvField(const std::wstring& text);
// Text for a web page, UTF-8 with the characters HTML gives meaning to escaped.
std::string Html(const std::wstring& text);
// A file path as a "file:" address for a web page.
std::string FileUrl(const std::wstring& path);
