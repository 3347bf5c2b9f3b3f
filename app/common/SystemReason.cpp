/*
 * Turns an errno value into a fixed French phrase with a single switch, keeping no state and not
 * reading errno itself: the caller passes the value in.
 */
#include "SystemReason.h"

#include <cerrno>

std::string SystemReason(int error) {
  switch (error) {
  case ENOENT:
    return "fichier ou dossier introuvable";
  case EISDIR:
    return "c'est un dossier";
  case ENOTDIR:
    return "un \xC3\xA9l\xC3\xA9ment du chemin n'est pas un dossier";
  case EACCES:
    // The literal is cut after \xA9 because a hex escape takes in every hex digit that follows:
    // uncut, the final e would be read as part of it.
    return "permission refus\xC3\xA9"
           "e";
  case EPERM:
    return "op\xC3\xA9ration non permise";
  case ENOSPC:
    return "plus de place sur le p\xC3\xA9riph\xC3\xA9rique";
  case EDQUOT:
    return "quota de disque d\xC3\xA9pass\xC3\xA9";
  case EFBIG:
    return "fichier trop grand";
  case EROFS:
    return "syst\xC3\xA8me de fichiers en lecture seule";
  case EBADF:
    return "descripteur ferm\xC3\xA9 ou invalide";
  case EPIPE:
    return "tube ferm\xC3\xA9 par le lecteur";
  case EIO:
    return "erreur d'entr\xC3\xA9"
           "e-sortie";
  case ENAMETOOLONG:
    return "nom de fichier trop long";
  case ELOOP:
    return "trop de liens symboliques";
  // The process's own limit and the system-wide one share a text.
  case EMFILE:
  case ENFILE:
    return "trop de fichiers ouverts";
  case ENOMEM:
    return "m\xC3\xA9moire \xC3\xA9puis\xC3\xA9"
           "e";
  case EAGAIN:
    return "ressource momentan\xC3\xA9ment indisponible (descripteur non bloquant)";
  case EINVAL:
    return "argument invalide";
  case ENXIO:
  case ENODEV:
    return "p\xC3\xA9riph\xC3\xA9rique introuvable";
  case ETXTBSY:
    return "fichier occup\xC3\xA9";
  case ECONNRESET:
    return "connexion r\xC3\xA9initialis\xC3\xA9"
           "e";
  default:
    // A number without a case, 0 included, still gives a text: 4 becomes "erreur système 4".
    return "erreur syst\xC3\xA8me " + std::to_string(error);
  }
}
