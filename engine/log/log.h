// The platform's debug log: plain lines. Sinks: standard error, a file, or a capture for tests.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

class NullLog final : public Log {
public:
    void write(std::string_view) override {}
};

// Writes each line to a C stream (standard error by default), flushed per line.
class StreamLog final : public Log {
public:
    explicit StreamLog(std::FILE* stream = stderr) : m_stream(stream) {}
    void write(std::string_view line) override;

private:
    std::FILE* m_stream;
};

// Keeps every line, for tests and for the automation runner's "log" output.
class CaptureLog final : public Log {
public:
    void write(std::string_view line) override { m_lines.emplace_back(line); }
    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(std::string_view line) const;
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
};

// Sends each line to two logs (the capture beside the console, say).
class TeeLog final : public Log {
public:
    TeeLog(Log& first, Log& second) : m_first(first), m_second(second) {}
    void write(std::string_view line) override {
        m_first.write(line);
        m_second.write(line);
    }

private:
    Log& m_first;
    Log& m_second;
};

} // namespace engine
