#include "outcome.h"

#include <vector>

namespace batch {

namespace {

// The messages that refuse an input: the validator's, the program's own
// checks of the header, and GPS time asked of records without it.
const char *const kRefusals[] = {
    " is not a valid .las file",
    "Cannot handle las files of version ",
    "PointDataFormatID in ",
    ") is incompatible with Length of Data Record (",
    ") is too short",
    " should be preceeded by a dot (.)",
    "File extension of ",
    " does not carry GPS Time Information (Attribute 13)",
    " is shorter than its 227-byte header",
    " lies inside its 227-byte header",
};

bool is_refusal(const std::string &line) {
    for (const char *refusal : kRefusals)
        if (line.find(refusal) != std::string::npos) return true;
    return false;
}

bool starts_with(const std::string &line, const char *prefix) { return line.rfind(prefix, 0) == 0; }

// The lines of the run's own messages: after the echo of the range, less
// the report, the usage text and the progress lines. Line ends of either
// system; a line overwritten after a carriage return counts as its own.
std::vector<std::string> message_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text + "\n") {
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (starts_with(line, "Min: ")) lines.clear();
        else if (!line.empty()) lines.push_back(line);
        line.clear();
    }
    static const char *const kNotMessages[] = {"Input Records  :", "Output Records :", "% Retained     :",
                                               "Usage:", "Tamsift <Input LAS>", "... Updating Header ...",
                                               "Completed in "};
    std::vector<std::string> messages;
    for (const std::string &l : lines) {
        bool skip = false;
        for (const char *prefix : kNotMessages) skip = skip || starts_with(l, prefix);
        if (!skip) messages.push_back(l);
    }
    return messages;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

} // namespace

const char *outcome_name(Outcome outcome) {
    switch (outcome) {
    case Outcome::kept: return "kept";
    case Outcome::empty: return "empty";
    case Outcome::refused: return "refused";
    case Outcome::failed: return "failed";
    case Outcome::skipped: return "skipped";
    }
    return "";
}

Judgement judge(const veltrax::platform::ChildEnd &end) {
    if (!end.started) return {Outcome::failed, end.cause};
    const std::vector<std::string> lines = message_lines(end.output);
    if (!end.exited) return {Outcome::failed, joined(lines) + (lines.empty() ? "" : "; ") + end.cause};
    if (end.status == 0) return {Outcome::kept, ""};
    if (end.status != 255) return {Outcome::failed, joined(lines) + (lines.empty() ? "" : "; ") +
                                                        "exit status " + std::to_string(end.status)};

    // A refused input ends the run on the no-points path too, after its
    // reason; an input that cannot be opened ends with neither (its
    // messages: it cannot be opened, does not exist, cannot be read).
    std::vector<std::string> refusals;
    bool no_points = false;
    for (const std::string &line : lines) {
        if (is_refusal(line)) refusals.push_back(line);
        no_points = no_points || line == "No points retained";
    }
    if (!refusals.empty()) return {Outcome::refused, joined(refusals)};
    if (no_points) return {Outcome::empty, "No points retained"};
    return {Outcome::failed, joined(lines)};
}

} // namespace batch
