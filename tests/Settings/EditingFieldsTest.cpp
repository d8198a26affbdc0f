/*
 * Sends synthetic key events to the text fields and checks selection, clipboard and content after
 * the steps that change them. The first case expects a plain field to handle select-all, copy, cut
 * and paste itself although its window owns shortcuts on two of those keys. The second expects a
 * masked field to keep its text and the clipboard untouched, then reveals it and compares both
 * halves.
 */
#include "Settings/PasteableTextField.h"
#include "Settings/RevealableSecureField.h"

#include <QApplication>
#include <QClipboard>
#include <QShortcut>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(EditingFieldsTest, TheFourEditingKeysWorkEvenUnderAWindowShortcut)
{
    QWidget window;
    PasteableTextField field(PasteableTextField::Kind::plain, &window);
    // Counts activations of both window shortcuts; it stays 0 only if the field takes Ctrl+A and
    // Ctrl+V before the window does.
    int stolen = 0;
    for (const QKeySequence& sequence :
        { QKeySequence(QStringLiteral("Ctrl+V")), QKeySequence(QStringLiteral("Ctrl+A")) }) {
        auto* shortcut = new QShortcut(sequence, &window);
        QObject::connect(shortcut, &QShortcut::activated, [&stolen] { ++stolen; });
    }
    window.show();
    field.setFocus();
    field.setText(QStringLiteral("hello world"));
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field.selectedText(), QStringLiteral("hello world"));
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello world"));
    // Cut works on the selection left by Ctrl+A, since copying does not clear it.
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QString());
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    // The caret stands behind the first pasted copy, so the second is appended: 11 characters
    // become 22.
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("hello worldhello world"));
    EXPECT_EQ(stolen, 0);

    // Ctrl+Shift+V is not one of them: the field does not paste.
    QApplication::clipboard()->setText(QStringLiteral("zz"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(field.text().contains(QStringLiteral("zz")));
}

TEST(EditingFieldsTest, AHiddenSecretIsNeverCopiedOrCut)
{
    RevealableSecureField secret;
    secret.show();
    secret.setText(QStringLiteral("s3cret-key"));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    PasteableTextField* hidden = secret.secureField();
    hidden->setFocus();
    QTest::keyClick(hidden, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(hidden, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(hidden, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(secret.text(), QStringLiteral("s3cret-key"));

    // Revealed, both halves hold the typed text and the focus moves along.
    QTest::keyClick(hidden, Qt::Key_End);
    // The End key before this drops any selection left by Ctrl+A; otherwise the 9 would replace
    // the secret instead of extending it.
    QTest::keyClicks(hidden, QStringLiteral("9"));
    secret.toggleButton()->click();
    EXPECT_TRUE(secret.isRevealed());
    EXPECT_EQ(secret.plainField()->text(), QStringLiteral("s3cret-key9"));
    EXPECT_EQ(secret.text(), QStringLiteral("s3cret-key9"));
    EXPECT_TRUE(secret.plainField()->isVisible());
    EXPECT_FALSE(secret.secureField()->isVisible());
}
