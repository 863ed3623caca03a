#pragma once

// Where a drawing goes in the layer: the layer size the file gives, and
// the map of the drawing's user space into it through the transforms,
// <use> elements and viewports on the way down to it.

#include "host/cli/PathData.h"
#include "host/cli/SvgDocument.h"
#include "host/cli/SvgPresentation.h"
#include "host/cli/SvgScene.h"
#include "host/cli/SvgSyntax.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace host::cli::svg {

class Placement {
public:
    explicit Placement(Document& doc) : doc_(doc) {}

    // The layer size, and the map of the drawing's user space into it, in
    // `out`; the size of the viewport around the drawing (for its
    // percentages) and its font size kept.
    void place(const std::vector<Link>& chain, const LayerSize& size, SvgPath& out);

    // The viewport around the drawing and its font size, once placed.
    double viewWidth() const { return viewW_; }
    double viewHeight() const { return viewH_; }
    double fontSize() const { return font_; }

private:
    // A length attribute as written, if it is given and valid.
    struct Given {
        svg::Length length;
        bool given = false;

        void read(const pugi::xml_node& node, const char* name) {
            given = svg::parseLength(node.attribute(name).value(), length);
        }
        // In px; `fallback` where it is not given or beyond a double.
        double px(double whole, double fontSize, double fallback) const {
            const double v = given ? length.px(whole, fontSize) : fallback;
            return std::isfinite(v) ? v : fallback;
        }
    };

    // What an element says of where its content goes.
    struct Step {
        Affine2 transform;  // the identity where it does not parse
        bool badTransform = false;
        bool fontGiven = false;
        svg::FontSize font;
        Given x, y, width, height;
        bool hasBox = false;  // a viewBox of positive size
        svg::ViewBox box;
        svg::AspectRatio aspect;
    };

    // An element's Step, kept from its second time on: the way down to a
    // drawing can pass an element many times (once below each <use> of one
    // of its ancestors), and most elements once.
    Step stepOf(std::uint32_t i);

    static double fontSizeOf(const Step& s, double inherited);

    // The element's own transform; one that does not parse is ignored, as
    // SVG ignores it, with a warning.
    Affine2 transformOf(std::uint32_t i, const Step& s);

    // The map of an <svg>'s or <symbol>'s viewBox into its viewport, or the
    // identity without a usable viewBox.
    static Affine2 viewportOf(const Step& s, double x, double y, double width, double height,
                              double& viewW, double& viewH);

    Document& doc_;
    std::size_t badTransforms_ = 0;
    std::string firstBadTransform_;
    double viewW_ = 0, viewH_ = 0;
    double font_ = kInitialFontSize;
    std::vector<char> placed_;  // by element: its Step read once
    std::unordered_map<std::uint32_t, Step> steps_;
};

}  // namespace host::cli::svg
