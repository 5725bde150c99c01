// Hints of the text inputs that take their look from the theme, painted in the body-small style:
// Qt paints a placeholder in the field's own font, which for these fields is the larger body one.
#pragma once

class QApplication;

namespace qv {

// Gives every line edit of the application, when it is first polished, a hint painted in the
// body-small style in place of Qt's own whenever the field's font is another size. Fields that
// already write in the body-small size (search boxes) keep Qt's hint, which then looks the same.
// Installing twice changes nothing.
void installQvInputHints(QApplication& app);

}  // namespace qv
