#pragma once

// The programs' windows speak Chinese. When the desktop's interface font has no Chinese, every
// caption would be drawn through Qt's per-script fallback, which asks fontconfig for a font again
// for each font in use; the font fontconfig matches for Chinese sans-serif text becomes the
// interface font instead, as a Chinese desktop would have it. Template and print fonts are their
// own and are not touched. Call once, after the application object is made.
void UseChineseInterfaceFont();
