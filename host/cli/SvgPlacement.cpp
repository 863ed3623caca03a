/*
 * Computes the layer size and the map from a drawing's user space into the layer by walking a
 * chain of elements from the root down to the drawing. place reads each element's Step through
 * stepOf, which parses it once and keeps it from its second request on. It then composes each
 * transform, each <use>'s offset and each <svg> or <symbol> viewport. It leaves the innermost
 * viewport size and font size for viewWidth, viewHeight and fontSize, which hold them only after
 * place has run.
 */
#include "host/cli/SvgPlacement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host::cli::svg {

Placement::Step Placement::stepOf(std::uint32_t i) {
    if (const auto kept = steps_.find(i); kept != steps_.end())
        return kept->second;
    Step s;
    const Element& e = doc_[i];
    const pugi::xml_node& n = e.node;
    // A <symbol>'s transform is not its content's
    if (e.kind != Kind::Symbol && n.attribute("transform") &&
        !svg::parseTransformList(n.attribute("transform").value(), s.transform)) {
        // Reset to the identity so that nothing of a transform that fails to parse is applied; the
        // flag lets transformOf warn about it.
        s.transform = Affine2{};
        s.badTransform = true;
    }
    const Presentation p = presentationOf(n);
    s.fontGiven = p.fontGiven;
    s.font = p.font;
    s.x.read(n, "x");
    s.y.read(n, "y");
    s.width.read(n, "width");
    s.height.read(n, "height");
    // A viewBox counts only when it parses with positive width and height; otherwise viewportOf
    // treats the element as having none.
    s.hasBox = svg::parseViewBox(n.attribute("viewBox").value(), s.box) && s.box.width > 0 &&
               s.box.height > 0;
    // Read only alongside a usable box; whether it parses is not checked.
    if (s.hasBox)
        (void)svg::parseAspectRatio(n.attribute("preserveAspectRatio").value(), s.aspect);
    // Sized lazily on the first request, one flag per element of the document.
    if (placed_.empty())
        placed_.assign(doc_.elements().size(), 0);
    // std::exchange marks the element and returns the old flag, so the Step is stored only on its
    // second request, and the lookup at the top finds it after that.
    if (std::exchange(placed_[i], 1))
        steps_.emplace(i, s);
    return s;
}

double Placement::fontSizeOf(const Step& s, double inherited) {
    // A given size is resolved against the inherited one, so relative sizes scale it; otherwise
    // the inherited size passes through.
    return s.fontGiven ? s.font.of(inherited) : inherited;
}

Affine2 Placement::transformOf(std::uint32_t i, const Step& s) {
    // Every call with a bad transform counts, repeats of one element on the chain included, but
    // only the first is described.
    if (s.badTransform && badTransforms_++ == 0)
        firstBadTransform_ = doc_.whereIs(i) + ": transform '" +
                             svg::excerpt(doc_[i].node.attribute("transform").value(), 0) +
                             "' does not parse";
    return s.transform;
}

Affine2 Placement::viewportOf(const Step& s, double x, double y, double width, double height,
                              double& viewW, double& viewH) {
    viewW = width;
    viewH = height;
    // Without a box the content is only moved to (x, y), and the viewport's own size is what
    // percentages below resolve against.
    if (!s.hasBox)
        return {1, 0, 0, 1, x, y};  // no viewBox, or an invalid one: ignored
    viewW = s.box.width;
    viewH = s.box.height;
    return svg::viewBoxTransform(s.box, s.aspect, x, y, width, height);
}

void Placement::place(const std::vector<Link>& chain, const LayerSize& size, SvgPath& out) {
    const Step root = stepOf(0);
    const double rootFont = fontSizeOf(root, kInitialFontSize);
    double width = size.width, height = size.height;
    if (!size.given) {
        // An absolute length: not a percentage of a viewport not known
        const auto absolute = [&](const Given& side) {
            // Percentages, and lengths that are absent, not finite or not positive, count as
            // unknown (0).
            const double v = side.length.percent ? 0 : side.px(0, rootFont, 0);
            return v > 0 ? v : 0.0;
        };
        double w = absolute(root.width), h = absolute(root.height);
        // A missing side follows the viewBox's ratio: width="200" with viewBox="0 0 100 50" gives
        // a height of 200*50/100 = 100; a side still unknown keeps size's value.
        if (w > 0 && h == 0 && root.hasBox) {
            h = w * root.box.height / root.box.width;
        } else if (h > 0 && w == 0 && root.hasBox) {
            w = h * root.box.width / root.box.height;
        } else if (w == 0 && h == 0 && root.hasBox) {
            w = root.box.width;
            h = root.box.height;
        }
        width = w > 0 ? w : width;
        height = h > 0 ? h : height;
    }
    // The 1e-9 keeps float noise from rounding up, so 100.0000000001 gives 100 while 100.4 gives
    // 101; the cap keeps the value within an int.
    out.width = static_cast<int>(std::min(std::ceil(width - 1e-9), 1e9));
    out.height = static_cast<int>(std::min(std::ceil(height - 1e-9), 1e9));

    // From the root down: each element's transform, each <use>'s place
    // and each viewport
    Affine2 m;
    double viewW = width, viewH = height;
    double font = kInitialFontSize, useFont = font;
    Step s, use;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const std::uint32_t i = chain[k].element;
        const Element& e = doc_[i];
        // The previous element's Step and, through useFont, its font: that element is the <use>
        // whenever chain[k].viaUse is set.
        use = s;
        s = i == 0 ? root : stepOf(i);
        font = fontSizeOf(s, font);
        // Multiplying on the right puts each <use> offset and viewport inside the element's own
        // transform, and each child's map inside its parent's.
        m = m * transformOf(i, s);
        if (e.kind == Kind::Use) {
            m = m * Affine2{1, 0, 0, 1, s.x.px(viewW, font, 0), s.y.px(viewH, font, 0)};
        } else if (e.kind == Kind::Svg || (e.kind == Kind::Symbol && chain[k].viaUse)) {
            // The root's viewport is the whole layer at the origin.
            double x = 0, y = 0, w = viewW, h = viewH;
            if (k > 0) {
                // A <use>'s width and height stand for those of the
                // <svg> or <symbol> it draws
                x = s.x.px(viewW, font, 0);
                y = s.y.px(viewH, font, 0);
                w = s.width.px(viewW, font, viewW);
                h = s.height.px(viewH, font, viewH);
                if (chain[k].viaUse) {
                    // The <use>'s lengths are resolved with its own font, and where absent fall
                    // back to the width and height just found.
                    w = use.width.px(viewW, useFont, w);
                    h = use.height.px(viewH, useFont, h);
                }
            }
            m = m * viewportOf(s, x, y, w, h, viewW, viewH);
        }
        useFont = font;
    }
    // Kept for the drawing's own percentages and em lengths.
    out.toLayer = m;
    viewW_ = viewW;
    viewH_ = viewH;
    font_ = font;
    // Three bad transforms, for example, give the first one's message ending in "(and 2 more
    // around the path)".
    if (badTransforms_ > 0)
        out.warnings.push_back(
            firstBadTransform_ + ": ignored, as SVG ignores it" +
            (badTransforms_ == 2 ? " (and one more around the path)"
             : badTransforms_ > 2
                 ? " (and " + std::to_string(badTransforms_ - 1) + " more around the path)"
                 : ""));
}

}  // namespace host::cli::svg
