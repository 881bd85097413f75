// An export's failure as the user reads it. The service names the folder it could not write
// into; the English text keeps that name instead of falling back to a general hint.
import {errorText, messageOf, statusText} from '../i18n.js';

export function exportErrorText(error) {
  if (error === null || error === undefined) return error;
  return statusText(messageOf(error), errorText(error));
}
