// The local post office behind MAIL.DLL: a directory holding the user
// list USERS (one name a line) and one Maildir (tmp, new, cur) a user,
// named as the list spells the user. Letters are MIME files; a letter is
// written under tmp and renamed into new, so no reader ever sees half of
// one. Every path here is the host's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace postoffice {

enum class Status {
  Ok,
  NoOffice,     // no directory, or no user list in it
  NoUser,       // a recipient not on the user list
  NoMailbox,    // the user's Maildir is missing
  NotAMailbox,  // something else (a FIFO, a file, a link) in its place
  Full,         // over the Maildir's quota, or the disk is full
  WriteFailed,
  BadFile,      // a file to send that is missing or no regular file
};

// Longest user name: the program keeps it in 10 bytes with its NUL.
constexpr std::size_t kUserNameMax = 9;
// Largest letter read back or file sent; larger ones are refused.
constexpr std::uintmax_t kLetterMax = 64u << 20;

// A host directory that holds a user list; false otherwise.
bool IsOffice(const std::string& office);
// The users of the list, as spelled there; names that are empty, too long
// or hold anything but letters, digits, '_' and '-' are skipped.
std::vector<std::string> Users(const std::string& office);
// The list's spelling of name (case ignored); "" when not on the list.
std::string FindUser(const std::string& office, const std::string& name);

struct Attachment {
  std::string name;      // the name the letter gives it (DOC.VLM)
  std::string hostPath;  // the file whose bytes are sent
};

struct Outgoing {
  std::string from;
  std::vector<std::string> to;
  std::string subject;
  std::string text;  // the letter's text (CR LF or LF lines)
  std::vector<Attachment> attachments;
};

// Checks every recipient's mailbox, then writes the letter into each;
// nothing is written when one check fails. *which names the recipient or
// file a failure is about. Temporary files are removed on every path.
Status Deliver(const std::string& office, const Outgoing& letter, std::string* which);

// The letter file's text as Deliver writes it (one boundary given).
std::string ComposeLetter(const Outgoing& letter, const std::string& date, const std::string& boundary);

struct Part {
  std::string name;  // attachment's file name, "" for the text
  std::string data;
};

struct Letter {
  std::string file;  // host path of the letter
  bool seen = false;
  std::string from, subject, date;
  std::string text;
  std::vector<Part> attachments;
};

// The letters of user's Maildir, new ones first, each read whole; a file
// that is no regular file, too large or unreadable is left out.
std::vector<Letter> Letters(const std::string& office, const std::string& user);
// Parses a letter's text; false when it has no header.
bool ParseLetter(const std::string& raw, Letter* out);
// Whether user's Maildir holds a letter in new.
bool HasNewMail(const std::string& office, const std::string& user);
// Moves a letter from new into cur, marked seen; its new path.
std::string MarkSeen(const std::string& office, const std::string& user, const std::string& file);
// Removes a letter of user's Maildir.
bool RemoveLetter(const std::string& office, const std::string& user, const std::string& file);

// A regular file's whole text, at most kLetterMax bytes; false when it is
// missing, no regular file (a FIFO is never waited on) or too large.
bool ReadTextFile(const std::string& path, std::string* out);

// Writes the letter's attachments, under their safe names, into a folder
// of their own in the office's ATTACH directory (named from the letter's
// file, so that reading it again finds the same folder); *folder and the
// files' host paths. False when one cannot be written.
bool SaveAttachments(const std::string& office, const Letter& letter, std::string* folder,
                     std::vector<std::string>* files);

// A safe file name for an attachment: its last path part, with nothing
// but letters, digits, '.', '_' and '-' kept; "" when nothing remains.
std::string SafeFileName(const std::string& name);

}  // namespace postoffice
