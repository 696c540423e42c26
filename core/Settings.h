// The settings file: name=value lines beside the executable, read once at start, looked
// up in memory, and rewritten whole by every writer.
#pragma once

#include <string>
#include <vector>

namespace quorlen {

inline constexpr const char* DefaultDataPortal = "http://127.0.0.1:8590";

class Settings {
  public:
    // IniFileName := exe path with ".ini"; ServersFileName := with ".servers". Reads the
    // file, or fills the defaults and writes them when it does not exist (a failed write
    // throws FileError after the defaults are in memory).
    void load(const std::string& executablePath);
    // Same as load, for an explicit settings file (tests, other front ends).
    void loadFile(const std::string& iniFileName, const std::string& serversFileName);
    // The defaults in memory under these names, nothing written: the run's settings when
    // the folder for them cannot be made.
    void useDefaults(const std::string& iniFileName, const std::string& serversFileName);

    // Value of the first line whose name matches without regard to case; empty when none.
    std::string value(const std::string& name) const;
    // Replaces or appends; an empty value removes the line.
    void setValue(const std::string& name, const std::string& value);
    // "true" in lower case is true; anything else is false.
    bool boolValue(const std::string& name) const { return value(name) == "true"; }
    // Rewrites the whole file; throws FileError when it cannot be written.
    void save() const;

    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& IniFileName() const { return iniFileName_; }
    const std::string& ServersFileName() const { return serversFileName_; }

    static std::vector<std::string> defaultLines();

  private:
    std::vector<std::string> lines_;
    std::string iniFileName_, serversFileName_;
};

} // namespace quorlen
