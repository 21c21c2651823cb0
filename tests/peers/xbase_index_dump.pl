#!/usr/bin/perl
# Prints the entries of one tag of a .CDX (or .IDX) file in the order Perl XBase
# (XBase::Index of libdbd-xbase-perl) walks them: one "E <record number>" line per entry.
# Arguments: index file, tag name, key type (C, N or D). Prints "NOPEER" when the module is
# missing and "ERROR <text>" when it cannot read the tag.
use strict;
use warnings;

eval { require XBase::Index; 1 } or do { print "NOPEER\tPerl XBase is not installed\n"; exit 0; };

my ($file, $tag, $type) = @ARGV;
my $index = XBase::Index->new($file, tag => $tag, type => $type);
if (not defined $index) {
    my $err = XBase::Index->errstr // 'unknown error';
    $err =~ s/\s+$//;
    print "ERROR\t$err\n";
    exit 0;
}
$index->prepare_select;
my $count = 0;
while (my ($key, $recno) = $index->fetch) {
    print "E $recno\n";
    last if ++$count > 5000000;
}
