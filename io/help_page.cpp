#include "io/help_page.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace clothsim {

HelpSection& HelpSection::paragraph(std::string text) {
    blocks.push_back({HelpBlock::Kind::paragraph, {}, {}, std::move(text)});
    return *this;
}

HelpSection& HelpSection::entry(std::string name, std::string argument, std::string text) {
    blocks.push_back({HelpBlock::Kind::entry, std::move(name), std::move(argument), std::move(text)});
    return *this;
}

HelpSection& HelpSection::literal(std::string lines) {
    blocks.push_back({HelpBlock::Kind::literal, {}, {}, std::move(lines)});
    return *this;
}

namespace {

// The lines of `text`, split at '\n'.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Columns a UTF-8 text takes on a terminal: one per character.
// (std::count_if, not std::ranges: the web build's C++ library has no ranges algorithms.)
size_t widthOf(std::string_view text) {
    return static_cast<size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// ---- Text ------------------------------------------------------------------------------------

// Appends the words of `text` from column `at` on, each further line starting at column `indent`,
// no line beyond helpWidth columns unless one word is longer. Ends with a newline.
void appendWrapped(std::string& out, std::string_view text, size_t at, size_t indent) {
    size_t column = at;
    bool lineHasWord = false;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        const size_t width = widthOf(word);
        if (lineHasWord && column + 1 + width > helpWidth) {
            out.append("\n").append(indent, ' ');
            column = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += ' ';
            ++column;
        }
        out += word;
        column += width;
        lineHasWord = true;
    }
    out += '\n';
}

// The pieces of a synopsis that stay on one line: words, with everything inside brackets joined.
std::vector<std::string> synopsisPieces(std::string_view form) {
    std::vector<std::string> pieces;
    std::string piece;
    int depth = 0;
    for (const char c : form) {
        if (c == ' ' && depth == 0) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
            continue;
        }
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        piece += c;
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// "usage: " and the first form, the others under it, each wrapped below its own arguments.
std::string synopsisText(const std::vector<std::string>& forms) {
    std::string out;
    constexpr std::string_view lead = "usage: ";
    for (size_t k = 0; k < forms.size(); ++k) {
        out.append(k == 0 ? lead : std::string(lead.size(), ' '));
        const std::vector<std::string> pieces = synopsisPieces(forms[k]);
        if (pieces.empty()) continue;
        const size_t indent = lead.size() + widthOf(pieces[0]) + 1;
        size_t column = lead.size() + widthOf(pieces[0]);
        out += pieces[0];
        for (size_t p = 1; p < pieces.size(); ++p) {
            const size_t width = widthOf(pieces[p]);
            if (column + 1 + width > helpWidth) {
                out.append("\n").append(indent, ' ');
                column = indent;
            } else {
                out += ' ';
                ++column;
            }
            out += pieces[p];
            column += width;
        }
        out += '\n';
    }
    return out;
}

std::string termOf(const HelpBlock& block) {
    if (block.argument.empty()) return block.name;
    if (block.name.empty()) return block.argument;
    return block.name + " " + block.argument;
}

// Entries start their text two columns after the longest name of the section, names longer than
// this taking a line of their own.
constexpr size_t longestTermBeside = 20;

size_t textColumn(const HelpSection& section) {
    size_t longest = 0;
    for (const HelpBlock& block : section.blocks) {
        const size_t width = widthOf(termOf(block));
        if (block.kind == HelpBlock::Kind::entry && width <= longestTermBeside)
            longest = std::max(longest, width);
    }
    return 2 + longest + 2;
}

void appendSectionText(std::string& out, const HelpSection& section) {
    out.append("\n").append(section.title).append(":\n");
    const size_t column = textColumn(section);
    bool first = true;
    for (const HelpBlock& block : section.blocks) {
        switch (block.kind) {
            case HelpBlock::Kind::entry: {
                const std::string term = "  " + termOf(block);
                out += term;
                if (widthOf(term) + 2 > column) {
                    out.append("\n").append(column, ' ');
                } else {
                    out.append(column - widthOf(term), ' ');
                }
                appendWrapped(out, block.text, column, column);
                break;
            }
            case HelpBlock::Kind::paragraph:
                if (!first) out += '\n';
                appendWrapped(out, block.text, 0, 0);
                break;
            case HelpBlock::Kind::literal:
                if (!first) out += '\n';
                for (const std::string_view line : linesOf(block.text))
                    out.append("  ").append(line).append("\n");
                break;
        }
        first = false;
    }
}

// ---- Troff -----------------------------------------------------------------------------------

// The next character of UTF-8 `text` from `at` on (moving `at` past it); a byte that starts no
// valid sequence stands for U+FFFD.
char32_t nextCharacter(std::string_view text, size_t& at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07U;
    } else if (lead >= 0xE0) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xC2) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0x80) {
        ++at;
        return 0xFFFD;
    }
    if (at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0U) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6U) | (byte(at + k) & 0x3FU);
    }
    at += length;
    return code;
}

// Text as troff prints it: backslashes, dashes and quotes escaped, beyond ASCII as \[uXXXX].
std::string escaped(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const char32_t c = nextCharacter(text, at);
        switch (c) {
            case '\\': out += "\\e"; break;
            case '-': out += "\\-"; break;
            case '\'': out += "\\(aq"; break;
            case '`': out += "\\(ga"; break;
            case '\n': out += ' '; break;
            default:
                if (c < 0x80) {
                    out += static_cast<char>(c);
                } else {
                    char code[16];
                    std::snprintf(code, sizeof code, "\\[u%04X]", static_cast<unsigned>(c));
                    out += code;
                }
        }
    }
    return out;
}

// Escaped text made a line of troff input: one that starts with a control character gets "\&" first.
std::string line(const std::string& text) {
    if (!text.empty() && text.front() == '.') return "\\&" + text;
    return text;
}

std::string roff(std::string_view text) { return line(escaped(text)); }

// A word of a synopsis or a term in its font: an option (a leading dash) in bold, a value (capitals,
// and WxH) in italics, anything else in `other` ("B", "I" or "" for roman).
std::string styled(std::string_view word, std::string_view other) {
    const bool option = word.starts_with('-');
    const bool value =
        std::any_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
        std::all_of(word.begin(), word.end(), [](char c) { return c < 'a' || c > 'z' || c == 'x'; });
    const std::string_view font = option ? "B" : value ? "I" : other;
    if (font.empty()) return escaped(word);
    return "\\f" + std::string(font) + escaped(word) + "\\fR";
}

// Words (letters, digits, '_' and '-') styled, what lies between them in roman.
std::string styledRuns(std::string_view text, std::string_view other) {
    const auto inWord = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    };
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && inWord(text[end]) == inWord(text[at])) ++end;
        const std::string_view run = text.substr(at, end - at);
        out += inWord(text[at]) ? styled(run, other) : escaped(run);
        at = end;
    }
    return line(out);
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

void appendSectionRoff(std::string& out, const HelpSection& section) {
    out.append(".SH ").append(roff(upper(section.title))).append("\n");
    bool first = true;
    for (const HelpBlock& block : section.blocks) {
        switch (block.kind) {
            case HelpBlock::Kind::entry: {
                out += ".TP\n";
                // The name as it is typed, in bold; the argument's words in italics.
                std::string term = block.name.empty() ? "" : "\\fB" + escaped(block.name) + "\\fR";
                if (!block.argument.empty())
                    term.append(term.empty() ? "" : " ").append(styledRuns(block.argument, "I"));
                out.append(term).append("\n").append(roff(block.text)).append("\n");
                break;
            }
            case HelpBlock::Kind::paragraph:
                if (!first) out += ".PP\n";
                out.append(roff(block.text)).append("\n");
                break;
            case HelpBlock::Kind::literal:
                if (!first) out += ".PP\n";
                out += ".RS 4\n.nf\n";
                for (const std::string_view line : linesOf(block.text)) out.append(roff(line)).append("\n");
                out += ".fi\n.RE\n";
                break;
        }
        first = false;
    }
}

}  // namespace

std::string helpText(const HelpPage& page) {
    std::string out = synopsisText(page.synopsis);
    for (const std::string& paragraph : page.description) {
        out += '\n';
        appendWrapped(out, paragraph, 0, 0);
    }
    for (const HelpSection& section : page.sections) {
        if (!section.manualOnly) appendSectionText(out, section);
    }
    return out;
}

std::string manPage(const HelpPage& page, std::string_view section, std::string_view source) {
    std::string out = ".\\\" Made from the program's own help text: edit that, not this.\n";
    // Names and options are not to be broken at a hyphen, nor lines stretched to the margin.
    out += ".nr HY 0\n";
    out.append(".TH ")
        .append(roff(upper(page.title)))
        .append(" ")
        .append(section)
        .append(" \"\" \"")
        .append(roff(source))
        .append("\" \"User Commands\"\n");
    out += ".ad l\n";
    out += ".SH NAME\n";
    for (size_t k = 0; k < page.names.size(); ++k) out.append(k == 0 ? "" : ", ").append(roff(page.names[k]));
    out.append(" \\- ").append(roff(page.summary)).append("\n");
    out += ".SH SYNOPSIS\n";
    for (const std::string& form : page.synopsis) {
        const size_t space = std::min(form.find(' '), form.size());
        out.append(".SY ").append(roff(form.substr(0, space))).append("\n");
        if (space < form.size()) out.append(styledRuns(form.substr(space + 1), "")).append("\n");
        out += ".YS\n";
    }
    out += ".SH DESCRIPTION\n";
    for (size_t k = 0; k < page.description.size(); ++k) {
        if (k > 0) out += ".PP\n";
        out.append(roff(page.description[k])).append("\n");
    }
    for (const HelpSection& s : page.sections) appendSectionRoff(out, s);
    return out;
}

}  // namespace clothsim
