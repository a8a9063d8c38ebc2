#pragma once
// The update tests' web server (tools/simulators/update-server): its folder of served files, its
// ports, and its record of requests.
#include <string>
#include <vector>

namespace testing_support {

// Files under this folder are served by name ("www" + "\" + name).
std::wstring UpdateServerFolder();
// "https://localhost:PORT/" (certificate trusted by the test prefix) or "http://localhost:PORT/".
std::wstring UpdateServerUrl(bool https);
// Puts a file on the server; its MD5 digest (empty when it could not be written).
std::wstring ServeUpdateFile(const std::wstring& name, const std::string& bytes);
// Waits until the server has answered "GET /<path>" at least `count` times.
bool WaitForUpdateRequests(const std::wstring& path, int count, unsigned long timeoutMs);

// The bodies of the POSTs the server took, oldest first.
std::vector<std::string> PostedBodies();
// How often the server was asked "METHOD /<path>".
int UpdateRequestCount(const char* method, const std::wstring& path);

}  // namespace testing_support
