#include "host/cli/XmlDoctype.h"

#include "host/cli/XmlEncodings.h"

#include <cstdint>

namespace host::cli::xml {

namespace {

// An entity's literal value as its replacement text: character references
// are replaced now, entity references when it is used. False for a bad
// character reference.
bool resolveCharacterReferences(const std::string& literal, std::string& out) {
    out.reserve(literal.size());
    for (std::size_t i = 0; i < literal.size();) {
        if (literal.compare(i, 2, "&#") != 0) {
            out += literal[i++];
            continue;
        }
        std::size_t j = i + 2;
        const bool hex = j < literal.size() && literal[j] == 'x';
        j += hex ? 1 : 0;
        std::uint32_t cp = 0;
        const std::size_t digits = j;
        for (; j < literal.size() && literal[j] != ';'; ++j) {
            const char d = literal[j];
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0 || cp > 0x10FFFF)
                return false;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        }
        if (j == digits || j >= literal.size() || cp == 0 || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp < 0xE000))
            return false;
        appendUtf8(out, cp);
        i = j + 1;
    }
    return true;
}

// After "<!ENTITY"; false when it does not parse.
bool entityDeclaration(Cursor& c, Entities& entities) {
    if (!c.space())
        return false;
    const bool parameter = c.take("%");
    if (parameter && !c.space())
        return false;
    const std::string name = c.name();
    if (name.empty() || !c.space())
        return false;
    Entity entity;
    const int id = c.externalId();
    if (id < 0)
        return false;
    if (id > 0) {
        entity.external = true;
        // An unparsed entity's notation
        if (c.space() && c.take("NDATA") && (!c.space() || c.name().empty()))
            return false;
    } else {
        std::string literal;
        if (!c.quoted(&literal) || !resolveCharacterReferences(literal, entity.value))
            return false;
        entity.plain = entity.value.find_first_of("&<\"'") == std::string::npos;
    }
    c.space();
    if (!c.take(">"))
        return false;
    // Parameter entities serve only the DTD; the first declaration of a
    // name binds it.
    if (!parameter)
        entities.emplace(name, std::move(entity));
    return true;
}

}  // namespace

// At "<!DOCTYPE": the internal subset's general entities are declared.
bool readDoctype(Cursor& c, Entities& entities) {
    c.take("<!DOCTYPE");
    if (!c.space() || c.name().empty())
        return false;
    c.space();
    const int id = c.externalId();
    if (id < 0)
        return false;
    c.space();
    if (c.take("[")) {
        while (!c.take("]")) {
            if (c.atEnd())
                return false;
            if (c.space())
                continue;
            if (c.take("<!ENTITY")) {
                if (!entityDeclaration(c, entities))
                    return false;
            } else if (c.take("<!--")) {
                if (!c.skipPast("-->"))
                    return false;
            } else if (c.take("<?")) {
                if (!c.skipPast("?>"))
                    return false;
            } else if (c.take("<!")) {
                // Another declaration: to its '>', past quoted text
                while (!c.take(">")) {
                    if (c.atEnd())
                        return false;
                    if (*c.p != '"' && *c.p != '\'')
                        ++c.p;
                    else if (!c.quoted())
                        return false;
                }
            } else if (c.take("%")) {
                if (c.name().empty() || !c.take(";"))
                    return false;
            } else {
                return false;
            }
        }
        c.space();
    }
    return c.take(">");
}

}  // namespace host::cli::xml
