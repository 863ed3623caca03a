#include "host/cli/XmlScan.h"

#include "host/cli/SvgSyntax.h"
#include "host/cli/XmlDoctype.h"
#include "host/cli/XmlEncodings.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace host::cli::xml {

namespace {

// One pass over the file's text: the DOCTYPE's entities declared, their
// references expanded (into a new text, from the first expansion on), and
// the faults the parser would let through refused. The text an entity
// brings in is scanned as the file is, from a stack of inputs, so nothing
// here recurses, and each byte is looked at a bounded number of times.
class Expander {
public:
    Expander(const std::string& doc, const std::string& file) : doc_(doc), file_(file) {}

    Text run() {
        inputs_.push_back({doc_.data(), doc_.data() + doc_.size(), doc_.data(), doc_.data()});
        while (!inputs_.empty()) {
            Input& in = inputs_.back();
            if (in.pos == in.end) {
                endInput();
                continue;
            }
            switch (state_) {
                case State::Content:
                    content(in);
                    break;
                case State::Tag:
                    tag(in);
                    break;
                case State::Value:
                    value(in);
                    break;
                default:
                    skipPast(in, endOf(state_));
                    break;
            }
        }
        Text result;
        result.expansions = std::move(expansions_);
        result.elements = elements_;
        result.attributes = attributes_;
        result.texts = texts_;
        if (expanding_)
            result.text = std::move(out_);
        return result;
    }

private:
    enum class State {
        Content,
        Tag,
        Value,
        EndTag,
        Comment,
        CData,
        Instruction
    };

    struct Input {
        const char* begin;
        const char* end;
        const char* pos;
        const char* copied;  // what is before it is in out_ when expanding
        Entity* entity = nullptr;
        const char* ampersand = nullptr;  // the next '&' at or after pos, or end
        const char* lessThan = nullptr;   // the next '<' at or after pos, or end
    };

    [[noreturn]] void refuse(const std::string& what) const {
        throw std::invalid_argument("cannot read " + file_ + ": " + what + " at character " +
                                    std::to_string(position()));
    }

    // Where the scan is in the file: in an entity's text, at the reference
    // that brought it in.
    std::size_t position() const {
        const char* at = inputs_.size() > 1 ? topReference_ : inputs_[0].pos;
        return svg::characterPosition(doc_, static_cast<std::size_t>(at - doc_.data()));
    }

    // Copies what the current input has scanned, up to `to`.
    void copyTo(const char* to) {
        Input& in = inputs_.back();
        if (expanding_ && to > in.copied) {
            out_.append(in.copied, to);
            if (inputs_.size() > 1)
                addEntityBytes(static_cast<std::size_t>(to - in.copied));
        }
        in.copied = to;
    }

    void addEntityBytes(std::size_t n) {
        entityBytes_ += n;
        if (entityBytes_ > kMaxEntityBytes)
            refuse("its entity references expand to more than " +
                   std::to_string(kMaxEntityBytes >> 20) + " MiB (each counts at least " +
                   std::to_string(kReferenceCost) + " bytes)");
    }

    void endInput() {
        copyTo(inputs_.back().end);
        Entity* entity = inputs_.back().entity;
        inputs_.pop_back();
        if (!entity)
            return;
        entity->active = false;
        if (inputs_.size() == 1)
            expansions_.back().end = out_.size();
    }

    // The next `c` at or after the input's position, or its end: found
    // once and kept in `cached` until the scan passes it, so that text of
    // many references is searched once.
    static const char* next(Input& in, const char*& cached, char c) {
        if (!cached || cached < in.pos) {
            cached = static_cast<const char*>(std::memchr(in.pos, c, in.end - in.pos));
            if (!cached)
                cached = in.end;
        }
        return cached;
    }

    const char* nextAmpersand(Input& in) { return next(in, in.ampersand, '&'); }

    void content(Input& in) {
        const char* stop = next(in, in.lessThan, '<');
        if (depth_ == 0) {
            // Outside the root element, only markup and whitespace
            const char* text = std::find_if(in.pos, stop, [](char c) { return !isSpace(c); });
            if (text != stop) {
                in.pos = text;
                refuse(rootSeen_ ? "text after the root element" : "text before the root element");
            }
        } else {
            // A run of text that is not all whitespace becomes a node of
            // the parsed tree: text before the next reference here, the
            // text a reference stands for there
            const char* amp = nextAmpersand(in);
            const char* text = std::min(amp, stop);
            if (!inText_ && std::find_if(in.pos, text, [](char c) { return !isSpace(c); }) != text)
                countText();
            if (amp < stop) {
                in.pos = amp;
                reference(in);
                return;
            }
        }
        in.pos = stop;
        if (stop < in.end)
            markup(in);
    }

    // A character reference or a predefined entity: text in content.
    void textReference() {
        if (state_ == State::Content && !inText_)
            countText();
    }

    void countText() {
        inText_ = true;
        if (++texts_ > kMaxTexts)
            refuse("it has more than " + std::to_string(kMaxTexts) + " runs of text");
    }

    // At '<' in content.
    void markup(Input& in) {
        Cursor c{in.pos, in.end};
        inText_ = false;
        if (c.take("<!--")) {
            state_ = State::Comment;
        } else if (c.take("<![CDATA[")) {
            countText();
            inText_ = false;
            state_ = State::CData;
        } else if (c.take("<?")) {
            state_ = State::Instruction;
        } else if (c.take("</")) {
            state_ = State::EndTag;
        } else if (c.take("<!DOCTYPE")) {
            if (rootSeen_ || doctypeSeen_ || inputs_.size() > 1)
                refuse(rootSeen_ ? "a DOCTYPE after the root element"
                                 : "a DOCTYPE where none may stand");
            doctypeSeen_ = true;
            c.p = in.pos;
            doctype(c);
        } else {
            if (depth_ == 0 && rootSeen_)
                refuse("a second root element");
            rootSeen_ = true;
            if (++elements_ > kMaxElements)
                refuse("it has more than " + std::to_string(kMaxElements) + " elements");
            ++c.p;
            slash_ = false;
            state_ = State::Tag;
        }
        in.pos = c.p;
    }

    void tag(Input& in) {
        for (; in.pos < in.end; ++in.pos) {
            const char c = *in.pos;
            if (c == '"' || c == '\'') {
                if (++attributes_ > kMaxAttributes)
                    refuse("it has more than " + std::to_string(kMaxAttributes) + " attributes");
                ++in.pos;
                valueInput_ = inputs_.size();
                valueEnd_ = static_cast<const char*>(std::memchr(in.pos, c, in.end - in.pos));
                if (!valueEnd_)
                    refuse("an attribute value without its closing quote");
                if (const void* lt = std::memchr(in.pos, '<', valueEnd_ - in.pos)) {
                    in.pos = static_cast<const char*>(lt);
                    refuse("a '<' in an attribute value");
                }
                state_ = State::Value;
                return;
            }
            if (c == '>') {
                ++in.pos;
                if (!slash_)
                    ++depth_;
                state_ = State::Content;
                return;
            }
            if (!isSpace(c))
                slash_ = c == '/';
        }
    }

    void value(Input& in) {
        if (inputs_.size() == valueInput_) {
            if (const char* amp = nextAmpersand(in); amp < valueEnd_) {
                in.pos = amp;
                reference(in);
                return;
            }
            in.pos = valueEnd_ + 1;
            slash_ = false;
            state_ = State::Tag;
            return;
        }
        // An entity's text inside a value: its quotes are data
        for (; in.pos < in.end; ++in.pos) {
            const char c = *in.pos;
            if (c == '<')
                refuse("a '<' in an attribute value");  // at the reference
            if (c == '&') {
                reference(in);
                return;
            }
            if (c == '"' || c == '\'') {
                copyTo(in.pos);
                out_ += c == '"' ? "&quot;" : "&apos;";
                addEntityBytes(6);
                in.copied = in.pos + 1;
            }
        }
    }

    // What ends an end tag, a comment, a CDATA section or an instruction.
    static const char* endOf(State s) {
        return s == State::EndTag    ? ">"
               : s == State::Comment ? "-->"
               : s == State::CData   ? "]]>"
                                     : "?>";
    }

    void skipPast(Input& in, const char* end) {
        Cursor c{in.pos, in.end};
        if (!c.skipPast(end)) {
            in.pos = in.end;
            return;
        }
        in.pos = c.p;
        if (state_ == State::EndTag && depth_ > 0)
            --depth_;
        state_ = State::Content;
    }

    // At "<!DOCTYPE".
    void doctype(Cursor& c) {
        const DoctypeFault fault = readDoctype(c, doctype_);
        if (fault == DoctypeFault::None)
            return;
        inputs_[0].pos = c.p;
        switch (fault) {
            case DoctypeFault::TooManyDeclarations:
                refuse("it declares more than " + std::to_string(kMaxEntityDeclarations) +
                       " entities");
            case DoctypeFault::CharacterReference:
                refuse("a bad character reference");
            case DoctypeFault::CharacterNotAllowed:
                refuse("a character reference to a character XML does not allow (" +
                       codePointName(readCharacterReference(c.p, c.end).cp) + ")");
            default:
                refuse("a DOCTYPE that does not parse");
        }
    }

    // A reference to an entity the DOCTYPE's own text does not declare;
    // where it has a parameter entity reference, which this reader does
    // not expand, that may declare it.
    [[noreturn]] void undeclared(std::string_view key) const {
        if (doctype_.parameterReference.empty())
            refuse("a reference to the undeclared entity '" + std::string(key) + "'");
        throw std::invalid_argument(
            "cannot read " + file_ + ": a reference to the entity '" + std::string(key) +
            "' at character " + std::to_string(position()) +
            ", which the DOCTYPE does not declare but may through its parameter entity "
            "reference '%" +
            std::string(doctype_.parameterReference) +
            ";': this reader does not expand parameter entities");
    }

    // At '&' in content or in an attribute value.
    void reference(Input& in) {
        const char* p = in.pos + 1;
        if (p < in.end && *p == '#') {
            const CharacterReference r = readCharacterReference(in.pos, in.end);
            if (!r.end)
                refuse("a bad character reference");
            if (!isXmlChar(r.cp))
                refuse("a character reference to a character XML does not allow (" +
                       codePointName(r.cp) + ")");
            in.pos = r.end;
            textReference();
            return;
        }
        const char* name = p;
        while (p < in.end && !isSpace(*p) && std::strchr(";&<>\"'=/", *p) == nullptr)
            ++p;
        if (p == name || p == in.end || *p != ';')
            refuse("an '&' that starts no entity or character reference");
        const std::string_view key(name, static_cast<std::size_t>(p - name));
        static const char* const kPredefined[] = {"lt", "gt", "amp", "apos", "quot"};
        if (std::any_of(std::begin(kPredefined), std::end(kPredefined),
                        [&](const char* n) { return key == n; })) {
            in.pos = p + 1;
            textReference();
            return;
        }
        if (inputs_.size() == 1)
            topReference_ = in.pos;
        Entity* found = doctype_.find(key);
        if (!found)
            undeclared(key);
        Entity& entity = *found;
        if (entity.external)
            throw std::invalid_argument(
                file_ + " refers to the external entity '" + std::string(key) + "' at character " +
                std::to_string(position()) + ", which this reader does not read");
        if (entity.active)
            refuse("the entity '" + std::string(key) + "' refers to itself");
        if (!expanding_) {
            expanding_ = true;
            out_.reserve(doc_.size() + doc_.size() / 8);
        }
        copyTo(in.pos);
        in.pos = in.copied = p + 1;
        const bool top = inputs_.size() == 1;
        if (top)
            expansions_.push_back({out_.size(), out_.size(), characters(topReference_, in.pos)});
        // Each reference counts for at least kReferenceCost bytes, even when
        // its entity is empty: references to nothing, nested or many in the
        // file, are not free
        if (entity.plain) {
            // Nothing in it to scan: its text as it is
            if (!entity.blank)
                textReference();
            out_ += entity.text();
            addEntityBytes(std::max(entity.text().size(), kReferenceCost));
            if (top)
                expansions_.back().end = out_.size();
            return;
        }
        addEntityBytes(kReferenceCost);
        entity.active = true;
        const char* text = entity.text().data();
        inputs_.push_back({text, text + entity.text().size(), text, text, &entity});
    }

    const std::string& doc_;
    const std::string& file_;
    Doctype doctype_;
    std::vector<Input> inputs_;
    State state_ = State::Content;
    std::size_t valueInput_ = 0;      // the input whose quote ends the value
    const char* valueEnd_ = nullptr;  // that quote
    bool slash_ = false;              // the tag's last mark so far is '/'
    std::size_t depth_ = 0;
    bool rootSeen_ = false;
    bool doctypeSeen_ = false;
    std::size_t elements_ = 0;
    std::size_t attributes_ = 0;
    std::size_t texts_ = 0;               // runs of text and CDATA sections in elements
    bool inText_ = false;                 // in a run of text already counted
    const char* topReference_ = nullptr;  // the file's reference being expanded

    bool expanding_ = false;
    std::string out_;
    std::size_t entityBytes_ = 0;
    std::vector<Text::Expansion> expansions_;
};

}  // namespace

Text scan(const std::string& doc, const std::string& file) {
    return Expander(doc, file).run();
}

}  // namespace host::cli::xml
