// A small, strict reader of JSON with comments, written for tests as an oracle
// independent of the lenient scan the product uses. It accepts exactly JSON
// plus line and block comments wherever white space may stand, and one
// trailing comma after the last member of a non-empty object or the last
// element of a non-empty array. Anything else ("{,}", "[,]", two commas, an
// unclosed comment, a bare word, text after the root) is rejected, as an
// agent's own settings reader would reject it.
#pragma once

#include <nlohmann/json.hpp>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::testing {

class StrictJSONC {
  public:
    /// The value the text holds, or nothing when the text breaks the grammar.
    static std::optional<nlohmann::json> parse(std::string_view text) {
        StrictJSONC reader(text);
        try {
            auto value = reader.value(0);
            if (!value || !reader.skipGap() || reader.at_ != text.size()) {
                return std::nullopt;
            }
            return value;
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;  // a leaf nlohmann refuses, such as invalid UTF-8
        }
    }

  private:
    explicit StrictJSONC(std::string_view text) : text_(text) {}

    static constexpr int maxDepth = 256;

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[at_]; }

    /// Skips white space and comments; false on an unclosed block comment.
    bool skipGap() {
        while (!atEnd()) {
            char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at_;
            } else if (text_.substr(at_, 2) == "//") {
                size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end;
            } else if (text_.substr(at_, 2) == "/*") {
                size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    return false;
                }
                at_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<nlohmann::json> value(int depth) {
        if (depth > maxDepth || !skipGap() || atEnd()) {
            return std::nullopt;
        }
        char c = peek();
        if (c == '{') {
            return container(depth, '}');
        }
        if (c == '[') {
            return container(depth, ']');
        }
        if (c == '"') {
            auto token = stringToken();
            if (!token) {
                return std::nullopt;
            }
            return nlohmann::json::parse(*token);
        }
        for (std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return nlohmann::json::parse(word);
            }
        }
        return number();
    }

    /// An object or an array from its opening bracket through `close`.
    std::optional<nlohmann::json> container(int depth, char close) {
        const bool isObject = close == '}';
        nlohmann::json result = isObject ? nlohmann::json::object() : nlohmann::json::array();
        ++at_;
        if (!skipGap()) {
            return std::nullopt;
        }
        if (peek() == close) {
            ++at_;
            return result;
        }
        for (;;) {
            if (!skipGap()) {
                return std::nullopt;
            }
            std::string key;
            if (isObject) {
                if (peek() != '"') {
                    return std::nullopt;
                }
                auto token = stringToken();
                if (!token) {
                    return std::nullopt;
                }
                key = nlohmann::json::parse(*token).get<std::string>();
                if (!skipGap() || peek() != ':') {
                    return std::nullopt;
                }
                ++at_;
            }
            auto element = value(depth + 1);
            if (!element) {
                return std::nullopt;
            }
            if (isObject) {
                result[key] = std::move(*element);
            } else {
                result.push_back(std::move(*element));
            }
            if (!skipGap()) {
                return std::nullopt;
            }
            if (peek() == close) {
                ++at_;
                return result;
            }
            if (peek() != ',') {
                return std::nullopt;
            }
            ++at_;
            if (!skipGap()) {
                return std::nullopt;
            }
            if (peek() == close) {  // the one trailing comma the grammar allows
                ++at_;
                return result;
            }
        }
    }

    /// A whole string token, quotes included, checked for JSON's escapes and
    /// for control characters.
    std::optional<std::string_view> stringToken() {
        size_t start = at_++;
        while (!atEnd()) {
            auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return text_.substr(start, at_ - start);
            }
            if (c < 0x20) {
                return std::nullopt;
            }
            if (c == '\\') {
                ++at_;
                if (atEnd()) {
                    return std::nullopt;
                }
                char escape = text_[at_];
                if (escape == 'u') {
                    for (int i = 1; i <= 4; ++i) {
                        if (at_ + i >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_ + i]))) {
                            return std::nullopt;
                        }
                    }
                    at_ += 4;
                } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                    return std::nullopt;
                }
            }
            ++at_;
        }
        return std::nullopt;
    }

    /// JSON's number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    std::optional<nlohmann::json> number() {
        size_t start = at_;
        auto digits = [&] {
            size_t from = at_;
            while (!atEnd() && peek() >= '0' && peek() <= '9') {
                ++at_;
            }
            return at_ - from;
        };
        if (peek() == '-') {
            ++at_;
        }
        if (peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            return std::nullopt;
        }
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') {
                ++at_;
            }
            if (digits() == 0) {
                return std::nullopt;
            }
        }
        return nlohmann::json::parse(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace brimlatch::testing
