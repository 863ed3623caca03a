#pragma once

// The paths and shapes of a document as SVG renders them: the document
// walked in order with each <use> followed where it stands, and why an
// element is not rendered.

#include "host/cli/PathData.h"
#include "host/cli/SvgDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::cli::svg {

// Why an element is not rendered: something of its own, or of the element
// `at` around it.
enum class Why : std::uint8_t {
    None,
    Namespace,   // of another namespace
    Display,     // display:none
    Condition,   // a conditional processing attribute fails
    NotChosen,   // its <switch> renders another child
    Inside,      // inside an element whose children are not rendered
    NoViewport,  // an <svg> of no width or height, or a viewBox of no area
    Flattened,   // a transform that maps the plane onto a line or a point
    NoGeometry,  // a path without data, a shape without size or points
};

struct Skip {
    Why why = Why::None;
    std::uint32_t at = 0;
    explicit operator bool() const { return why != Why::None; }
};

// Does the transform map the plane onto a line or a point?
[[nodiscard]] bool flattens(const Affine2& t);

// An element on the way from the root down to a drawing.
struct Link {
    std::uint32_t element;
    bool viaUse;  // the element a <use> (the link before) refers to
};

// The paths and shapes of a document as SVG renders them, walked in
// document order with each <use> followed where it stands.
class Scene {
public:
    explicit Scene(Document& doc);
    ~Scene();

    // The elements from the root down to the first rendered path or shape
    // (through each <use> and the element it refers to), or empty; `why`
    // then holds why the first path or shape in the document is not
    // rendered, if there is one.
    std::vector<Link> firstRendered(std::string& why);

    // The elements from the root down to `target` where it is rendered: in
    // its place, else in the first <use> that shows it; else empty, with
    // `why` saying why it is not rendered in its place.
    std::vector<Link> rendered(std::uint32_t target, std::string& why);

    // Does the root <svg> render nothing, being of no width or height or
    // having a viewBox of no area?
    bool rootRendersNothing();

    // Why the element is not rendered, as the end of a sentence about it.
    std::string reason(Skip s, std::uint32_t self) const;

private:
    class Walk;
    std::unique_ptr<Walk> walk_;
};

}  // namespace host::cli::svg
