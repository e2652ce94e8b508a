#pragma once

// Where the compose panel's controls go when it is resized: the attachment
// view takes about a third of the width at the right, the fields share the
// rest.
struct ComposeLayout {
    int attachButtonLeft = 0;
    int viewLeft = 0;
    int viewWidth = 0;
    int labelLeft = 0;
    int fieldWidth = 0;

    // panelWidth: the panel's width; buttonWidth: the attachments button's;
    // labelWidth: the "Attachments:" label's; fieldLeft: the To field's left
    // edge.
    static ComposeLayout forWidth(int panelWidth, int buttonWidth, int labelWidth, int fieldLeft) {
        ComposeLayout l;
        const int a = int(panelWidth * 0.34);
        l.attachButtonLeft = panelWidth - buttonWidth - 20;
        l.viewWidth = a - buttonWidth;
        l.viewLeft = panelWidth - a - 20;
        l.labelLeft = l.viewLeft - 5 - labelWidth;
        l.fieldWidth = int((l.labelLeft - fieldLeft) * 0.95);
        return l;
    }
};
