// MAIL.DLL's ordinals and the ids of its dialogs and texts, shared by
// the module, its resource script and the tests that drive its boxes.
#pragma once

constexpr int kOrdMailUsable = 2;
constexpr int kOrdReadMail = 3;
constexpr int kOrdSendMessage = 4;
constexpr int kOrdSendFiles = 5;
constexpr int kOrdAddressBook = 6;
constexpr int kOrdNewMail = 20;
constexpr int kOrdCurrentLogin = 23;
constexpr int kOrdLogin = 24;

constexpr int kDlgMailLogin = 100;
constexpr int kIdLoginName = 101;

constexpr int kDlgMailCompose = 200;
constexpr int kIdComposeTo = 201;
constexpr int kIdComposeSubject = 202;
constexpr int kIdComposeText = 203;
constexpr int kIdComposeFiles = 204;

constexpr int kDlgMailRead = 300;
constexpr int kIdReadList = 301;
constexpr int kIdReadText = 302;
constexpr int kIdReadOpen = 303;
constexpr int kIdReadDelete = 304;

constexpr int kDlgMailUsers = 400;
constexpr int kIdUsersList = 401;

constexpr int kDlgMailNotice = 500;
constexpr int kIdNoticeText = 501;

// Texts of the module (its string table).
constexpr int kStrMailNoOffice = 1;
constexpr int kStrMailNoUser = 2;
constexpr int kStrMailNoMailbox = 3;
constexpr int kStrMailNotAMailbox = 4;
constexpr int kStrMailFull = 5;
constexpr int kStrMailWriteFailed = 6;
constexpr int kStrMailBadFile = 7;
constexpr int kStrMailNoRecipient = 8;
constexpr int kStrMailNoOpener = 9;
constexpr int kStrMailCannotOpen = 10;
constexpr int kStrMailNotOnList = 11;
constexpr int kStrMailNoAttachment = 12;
