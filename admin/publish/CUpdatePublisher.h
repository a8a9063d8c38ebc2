#pragma once
// Publishing an update on a network update folder, as the terminal reads it: the
// installer copied aside and renamed in, then "ebrodex.lanupdate" (UTF-16LE with its
// byte-order mark, CR LF lines "version", "filename", "md5") written aside and renamed in,
// so a terminal starting meanwhile reads either the old pair or the new one. The version
// is the installer's own (its version resource); a name the terminal would refuse is
// refused here.
#include <string>
#include <vector>

class CUpdatePublisher {
public:
    enum class Result { Published = 0, Failed = 1, Refused = 2 };

    Result Publish(const std::wstring& installer, const std::wstring& updateFolder);

    // What was done and what a terminal will do with it, or why nothing was done.
    const std::vector<std::wstring>& Lines() const { return lines_; }
    const std::wstring& Version() const { return version_; }
    const std::wstring& Md5() const { return md5_; }

    // "major.minor.patch" of the file's version resource; empty when it has none.
    static std::wstring FileVersionOf(const std::wstring& path);
    // The description file's bytes: FF FE, then the UTF-16LE lines.
    static std::string DescriptionBytes(const std::wstring& version, const std::wstring& fileName,
                                        const std::wstring& md5);

private:
    Result Refuse(const std::wstring& line);
    Result Fail(const std::wstring& line);
    void SayWhatTerminalsDo(const std::wstring& folder, const std::wstring& fileName, const std::wstring& previous);

    std::vector<std::wstring> lines_;
    std::wstring version_;
    std::wstring md5_;
};
