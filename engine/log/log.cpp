/*
 * Writes log lines to a C stream and searches captured ones for an exact whole-line match.
 */
#include "engine/log/log.h"

#include <algorithm>

namespace engine {

void StreamLog::write(std::string_view line) {
    // A view need not be null-terminated, so its size is passed.
    std::fwrite(line.data(), 1, line.size(), m_stream);
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
}

bool CaptureLog::contains(std::string_view line) const {
    return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
}

} // namespace engine
