record
