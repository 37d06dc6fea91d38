/*
 * Checks that VisualEffectView fills itself with its material's tint and follows changes of
 * material and blending mode. It also checks that every material's tint is opaque and dark.
 */
#include "theme/VisualEffectView.h"

#include "ThemeTestSupport.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

TEST(VisualEffectViewTest, PaintsAnOpaqueTintOfItsMaterialAndFollowsChanges)
{
    VisualEffectView view(VisualEffectView::Material::sidebar, VisualEffectView::BlendingMode::behindWindow);
    view.resize(40, 40);
    // Rendering over red means any transparency would let red show through, so the exact RGB match
    // together with alpha 255 proves the fill is opaque.
    const QColor sidebar = test::pixelAt(test::renderWidget(view, Qt::red), 20, 20);
    EXPECT_EQ(sidebar.rgb(), VisualEffectView::tint(VisualEffectView::Material::sidebar).rgb());
    EXPECT_EQ(sidebar.alpha(), 255);

    view.setMaterial(VisualEffectView::Material::hudWindow);
    view.setBlendingMode(VisualEffectView::BlendingMode::withinWindow);
    EXPECT_EQ(view.blendingMode(), VisualEffectView::BlendingMode::withinWindow);
    EXPECT_EQ(test::pixelAt(test::renderWidget(view, Qt::red), 20, 20).rgb(),
        VisualEffectView::tint(VisualEffectView::Material::hudWindow).rgb());
    // Every material is a dark, opaque tint.
    for (const auto material : { VisualEffectView::Material::headerView, VisualEffectView::Material::hudWindow,
             VisualEffectView::Material::sidebar }) {
        EXPECT_EQ(VisualEffectView::tint(material).alpha(), 255);
        // On the 0–255 scale, weighted 299/587/114 per mille, each tint must stay below 60.
        EXPECT_LT(test::luminance(VisualEffectView::tint(material)), 60);
    }
}

} // namespace
} // namespace quillmere
