// Library anchor until the folder has code of its own.
