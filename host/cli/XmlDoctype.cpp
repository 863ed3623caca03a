/*
 * Parses a document type declaration and its internal subset. readDoctype walks the subset through
 * a Cursor and skips comments, processing instructions and other declarations. It hands each
 * entity declaration to entityDeclaration, which checks its form and resolves character references
 * in internal literals. General entities are kept in the order they are declared. Once the subset
 * closes, readDoctype indexes them in an open-addressed table that Doctype::find searches, where
 * the first declaration of a name wins.
 */
#include "host/cli/XmlDoctype.h"

#include "host/cli/XmlEncodings.h"
#include "host/cli/XmlText.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace host::cli::xml {

namespace {

// An entity's literal as its replacement text: character references are
// replaced now, entity references when it is used. Where a reference goes
// wrong, the fault, with `at` there.
DoctypeFault resolveCharacterReferences(Entity& entity, const char*& at) {
    const std::string_view literal = entity.literal;
    // A literal without "&#" is used as it stands, and resolved is left untouched.
    std::size_t i = literal.find("&#");
    entity.hasReferences = i != std::string_view::npos;
    if (!entity.hasReferences)
        return DoctypeFault::None;
    entity.resolved.reserve(literal.size());
    // Text before the first reference is copied at once; from there the loop copies byte by byte
    // and decodes each reference it meets.
    entity.resolved.assign(literal.data(), i);
    const char* const end = literal.data() + literal.size();
    while (i < literal.size()) {
        if (literal.compare(i, 2, "&#") != 0) {
            entity.resolved += literal[i++];
            continue;
        }
        const CharacterReference r = readCharacterReference(literal.data() + i, end);
        if (!r.end || !isXmlChar(r.cp)) {
            at = literal.data() + i;
            // A well-formed reference to a code point XML forbids, including one capped at
            // 0x110000, is CharacterNotAllowed; a malformed one is CharacterReference.
            return r.end ? DoctypeFault::CharacterNotAllowed : DoctypeFault::CharacterReference;
        }
        appendUtf8(entity.resolved, r.cp);
        // Resumes just past the reference's ';'.
        i = static_cast<std::size_t>(r.end - literal.data());
    }
    return DoctypeFault::None;
}

// After "<!ENTITY".
DoctypeFault entityDeclaration(Cursor& c, std::vector<Entity>& declared) {
    // The keyword must be followed by a blank, and so must '%' for a parameter entity.
    if (!c.space())
        return DoctypeFault::Syntax;
    const bool parameter = c.take("%");
    if (parameter && !c.space())
        return DoctypeFault::Syntax;
    const std::string_view name = c.name();
    if (name.empty() || !c.space())
        return DoctypeFault::Syntax;
    Entity entity;
    entity.name = name;
    // externalId gives below zero for a malformed identifier, above zero when one is present, and
    // zero when a quoted literal must follow instead.
    const int id = c.externalId();
    if (id < 0)
        return DoctypeFault::Syntax;
    if (id > 0) {
        entity.external = true;
        // An unparsed entity's notation
        if (c.space() && c.take("NDATA") && (!c.space() || c.name().empty()))
            return DoctypeFault::Syntax;
    } else if (!c.quoted(&entity.literal)) {
        return DoctypeFault::Syntax;
    }
    c.space();
    if (!c.take(">"))
        return DoctypeFault::Syntax;
    if (!entity.external) {
        const char* at = nullptr;
        if (const DoctypeFault fault = resolveCharacterReferences(entity, at);
            fault != DoctypeFault::None) {
            // Moves the cursor to the offending reference so the fault points there.
            c.p = at;
            return fault;
        }
        // plain means no markup or quote characters; blank means nothing but white space, which
        // also holds for empty text.
        entity.plain = entity.text().find_first_of("&<\"'") == std::string_view::npos;
        entity.blank = std::all_of(entity.text().begin(), entity.text().end(), isSpace);
    }
    // Parameter entities serve only the DTD; the first declaration of a
    // name binds it.
    if (!parameter)
        declared.push_back(std::move(entity));
    return DoctypeFault::None;
}

}  // namespace

CharacterReference readCharacterReference(const char* p, const char* end) {
    CharacterReference r;
    // Needs at least "&#" and one more byte, so reading a possible 'x' below stays in range.
    if (end - p < 3 || p[0] != '&' || p[1] != '#')
        return r;
    p += 2;
    const bool hex = *p == 'x';
    p += hex ? 1 : 0;
    const char* const digits = p;
    for (; p < end && *p != ';'; ++p) {
        const char d = *p;
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return r;
        // Beyond Unicode stays beyond it, however many digits follow
        r.cp = std::min<std::uint32_t>(r.cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v),
                                       0x110000);
    }
    // With no digits, as in "&#;", or no ';' before end, r is returned without its end set.
    if (p == digits || p == end)
        return r;
    // For example, "&#x41;" gives cp 0x41 and an end just past the ';'.
    r.end = p + 1;
    return r;
}

DoctypeFault readDoctype(Cursor& c, Doctype& doctype) {
    c.take("<!DOCTYPE");
    if (!c.space() || c.name().empty())
        return DoctypeFault::Syntax;
    c.space();
    const int id = c.externalId();
    if (id < 0)
        return DoctypeFault::Syntax;
    c.space();
    if (c.take("[")) {
        while (!c.take("]")) {
            if (c.atEnd())
                return DoctypeFault::Syntax;
            if (c.space())
                continue;
            if (c.take("<!ENTITY")) {
                // Parameter entity declarations count toward the limit too.
                if (++doctype.declarations > kMaxEntityDeclarations) {
                    // Steps back over "<!ENTITY", eight bytes, so the fault points at the start of
                    // the declaration.
                    c.p -= 8;
                    return DoctypeFault::TooManyDeclarations;
                }
                if (const DoctypeFault fault = entityDeclaration(c, doctype.entities);
                    fault != DoctypeFault::None)
                    return fault;
            } else if (c.take("<!--")) {
                if (!c.skipPast("-->"))
                    return DoctypeFault::Syntax;
            } else if (c.take("<?")) {
                if (!c.skipPast("?>"))
                    return DoctypeFault::Syntax;
            } else if (c.take("<!")) {
                // Another declaration: to its '>', past quoted text
                while (!c.take(">")) {
                    if (c.atEnd())
                        return DoctypeFault::Syntax;
                    // Quoted text is consumed whole, so a '>' inside quotes does not end the
                    // declaration.
                    if (*c.p != '"' && *c.p != '\'')
                        ++c.p;
                    else if (!c.quoted())
                        return DoctypeFault::Syntax;
                }
            } else if (c.take("%")) {
                const std::string_view name = c.name();
                if (name.empty() || !c.take(";"))
                    return DoctypeFault::Syntax;
                // Only the first parameter entity reference is recorded.
                if (doctype.parameterReference.empty())
                    doctype.parameterReference = name;
            } else {
                return DoctypeFault::Syntax;
            }
        }
        c.space();
    }
    if (!c.take(">"))
        return DoctypeFault::Syntax;
    // The table, at twice the entities, once they are all declared
    std::size_t size = 16;
    // The size stays a power of two, so slot() can wrap with a mask, and the table is at most half
    // full; 10 entities give 32 slots and 5 give 16.
    while (size < 2 * doctype.entities.size())
        size *= 2;
    doctype.slots.assign(size, 0);
    for (std::size_t k = 0; k < doctype.entities.size(); ++k) {
        std::uint64_t hash = 0;
        std::uint64_t* slot = doctype.slot(doctype.entities[k].name, hash);
        if (*slot == 0)
            *slot = hash << 32 | (k + 1);
    }
    return DoctypeFault::None;
}

std::uint64_t* Doctype::slot(std::string_view name, std::uint64_t& hash) {
    // Cut to 32 bits to fit the upper half of a slot.
    hash = std::hash<std::string_view>()(name) & 0xFFFFFFFFu;
    const std::size_t mask = slots.size() - 1;
    // Linear probing stops at the name's slot or the first empty one, and an empty one always
    // exists because the table is at most half full.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t s = slots[at];
        if (s == 0 || ((s >> 32) == hash && entities[(s & 0xFFFFFFFFu) - 1].name == name))
            return &slots[at];
    }
}

Entity* Doctype::find(std::string_view name) {
    // There is no table until readDoctype has indexed the entities.
    if (slots.empty())
        return nullptr;
    std::uint64_t hash = 0;
    const std::uint64_t s = *slot(name, hash);
    return s == 0 ? nullptr : &entities[(s & 0xFFFFFFFFu) - 1];
}

}  // namespace host::cli::xml
